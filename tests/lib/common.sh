# What the shell tests of every desktop share, one library per concern:
# waiting (wait.sh), saying what was found (checks.sh), the program's life
# (program.sh), reading movies (movies.sh) and pictures (pictures.sh) back.
# Sourced by the desktops' drivers, tests/*/lib.sh, which add what differs
# per desktop (making the work folder, input, windows, the tray): with
# tests/lib/x_windows.sh on the X11 and Wine desktops, with
# tests/lib/compositor_session.sh on the Wayland ones.

_lv_tests_lib=$(dirname "${BASH_SOURCE[0]}")
source "$_lv_tests_lib/wait.sh"
source "$_lv_tests_lib/checks.sh"
source "$_lv_tests_lib/program.sh"
source "$_lv_tests_lib/movies.sh"
source "$_lv_tests_lib/pictures.sh"
unset _lv_tests_lib
