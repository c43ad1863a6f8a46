# Sourced by every headless desktop's script (through lib/x-display.sh and
# lib/session-user.sh): what they share beside the poll loop
# (tests/lib/wait.sh, sourced here).
#   lv_end_processes <pid>...   ends them, the last first (what was started
#                               last ends first), each waited for
#   lv_desktop_logs <folder>    prints the end of each log in <folder>/logs
#                               (for a desktop that did not come up)

# shellcheck source=../../tests/lib/wait.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../tests/lib/wait.sh"

lv_end_processes() {
  local n pids=("$@")
  for ((n = ${#pids[@]} - 1; n >= 0; n--)); do
    kill "${pids[$n]}" 2>/dev/null || true
    wait "${pids[$n]}" 2>/dev/null || true
  done
}

lv_desktop_logs() {
  local f
  [ -n "$1" ] || return 0
  for f in "$1"/logs/*; do
    [ -s "$f" ] || continue
    echo "--- $f (last lines)"
    tail -n 25 "$f"
  done
}
