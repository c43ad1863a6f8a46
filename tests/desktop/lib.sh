# The X11 desktop tests' driver: the headless desktop that scripts/test
# started (scripts/headless-desktop.sh: DISPLAY, PULSE_SERVER are set). Each
# test runs the real program from a private copy of the output folder, with
# a private HOME (tests/lib/program.sh, start_app); here is what is the X11
# desktop's own: the tray icon and its menu, the program's dialogs, and the
# screens and displays of a test's own.

set -u
: "${LUMIVEX_OUTPUT_DIR:?run through ctest}"
source "$(dirname "${BASH_SOURCE[0]}")/../lib/common.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../lib/x_windows.sh"

# What fail shows: what was on the screen, to explain a failure seen only in
# CI.
fail_report() {
  [ -n "${WORK:-}" ] && show_tail "program output" "$WORK/app.log" 15
  echo "--- visible windows of the program:"
  local w
  for w in $(xdotool search --onlyvisible --classname talvane 2>/dev/null); do
    echo "  $w '$(xdotool getwindowname "$w" 2>/dev/null)' $(xdotool getwindowgeometry "$w" 2>/dev/null | tr '\n' ' ')"
  done
  echo "--- active window: $(xdotool getactivewindow getwindowname 2>/dev/null)"
}

# Makes $WORK (a copy of the output folder) and a private $HOME.
make_workdir() {
  make_work_copy lumivex-test Videos Pictures
  export HOME="$WORK/home"
  export XDG_CONFIG_HOME="$HOME/.config"
  trap cleanup EXIT
}

# start_app for tests of folders the program may not write to: root passes
# every permission check, so as root the program starts without the
# capabilities that let it (setpriv drops them for good).
start_app_bound_by_permissions() {
  if [ "$(id -u)" -ne 0 ]; then
    start_app "$@"
    return
  fi
  launch_in "$WORK" setpriv --bounding-set -dac_override,-dac_read_search -- ./talvane "$@"
}

# The id of the program's tray icon: a small visible window of our class that
# the tray host has embedded (it carries _XEMBED_INFO; the recording's corner
# markers and the overlay's windows do not).
tray_icon_window() {
  local w
  for w in $(xdotool search --onlyvisible --classname talvane 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$w" 2>/dev/null)"
    if [ "$WIDTH" -le 32 ] && [ "$HEIGHT" -le 32 ] &&
      xprop -id "$w" _XEMBED_INFO 2>/dev/null | grep -q '='; then
      echo "$w"
      return 0
    fi
  done
  return 1
}

# Sets TRAY from the probe that found the icon: a second search can come back
# empty, because xdotool gives up on the whole search when one of our windows
# (the overlay's start-up pass) closes in the middle of it.
find_tray_icon() { TRAY=$(tray_icon_window); }

wait_tray_icon() {
  TRAY=""
  wait_for 15 find_tray_icon || { cat "$WORK/app.log"; fail "the tray icon did not appear"; }
}

# click_tray <button>: a real pointer move and click on the icon.
click_tray() {
  local geometry
  geometry=$(xdotool getwindowgeometry --shell "$TRAY" 2>/dev/null) ||
    fail "the tray icon (window '$TRAY') is gone"
  eval "$geometry"
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click "$1"
}

# Visible popup menus: GTK menus are override-redirect windows of our class.
menu_window() {
  local w
  for w in $(xdotool search --onlyvisible --classname talvane 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$w")"
    if [ "$HEIGHT" -gt 100 ] && [ "$WIDTH" -gt 50 ] && [ "$WIDTH" -lt 600 ]; then echo "$w"; return 0; fi
  done
  return 1
}

# A press made while the start-up pass still covers the screen is lost, so
# the press is repeated a few times.
open_tray_menu() {
  for attempt in 1 2 3; do
    click_tray "${1:-1}"
    if wait_for 3 menu_window; then
      # A late button release can still close a menu that has just opened.
      sleep 0.5
      menu_window >/dev/null && return 0
    fi
  done
  fail "no menu popped up after a button ${1:-1} press"
}

# The menu's rows, top to bottom, one a line: a test finds a row by its
# label (menu_row), so that a row added to the menu is added here alone.
# "Pause Record" is greyed out, and skipped by the keys, unless a take runs.
MENU_ROWS=(
  "Capture Screen"
  "Capture Region"
  "Capture Window"
  "Capture Scrolling"
  "Capture Text"
  "Capture Last Region"
  "Record Screen"
  "Record Region"
  "Record Window"
  "Record Last Region"
  "Stop Record"
  "Pause Record"
  "View Snapshot"
  "View Recorded"
  "Edit Picture..."
  "Edit Clipboard Picture"
  "Preferences..."
  "Help"
  "Quit"
)

# menu_row <label or name> [recording]: the row's selectable place
# (1-based), for choose_menu_item; with "recording", while a take runs. A
# row's name is its label in lower case, words joined by "-", without the
# dots ("capture-last-region", "preferences").
menu_row() {
  local label name n=0
  for label in "${MENU_ROWS[@]}"; do
    [ "$label" = "Pause Record" ] && [ "${2:-}" != recording ] && continue
    n=$((n + 1))
    name=${label%...}
    name=${name,,}
    name=${name// /-}
    [ "$label" = "$1" ] || [ "$name" = "$1" ] && { echo "$n"; return 0; }
  done
  echo "menu_row: no row '$1'" >&2
  return 1
}

# choose_menu_item <n> [<m>]: the n-th selectable row of the open menu
# (1-based), or the m-th row of the submenu it opens.
choose_menu_item() {
  local downs=()
  for ((i = 0; i < $1; i++)); do downs+=(Down); done
  if [ $# -ge 2 ]; then
    downs+=(Right)
    for ((i = 1; i < $2; i++)); do downs+=(Down); done
  fi
  xdotool key --delay 60 "${downs[@]}" Return
}

# choose_submenu_item <n> <m>: the m-th row of the submenu of row n.
choose_submenu_item() {
  local keys=()
  for ((i = 0; i < $1; i++)); do keys+=(Down); done
  keys+=(Right)
  for ((i = 1; i < $2; i++)); do keys+=(Down); done
  xdotool key --delay 60 "${keys[@]}" Return
}
# choose_help_item <n>: the n-th row of the open menu's "Help" submenu
# (1 "Homepage", 2 "About").
choose_help_item() { choose_submenu_item "$(menu_row Help)" "$1"; }

# ---- recording helpers ----

# Menu rows (selectable rows, 1-based).
ROW_RECORD_SCREEN=$(menu_row "Record Screen")
ROW_STOP_RECORD=$(menu_row "Stop Record")
ROW_QUIT=$(menu_row "Quit")
ROW_QUIT_WHILE_RECORDING=$(menu_row "Quit" recording)

# Keys typed into a popup menu are now and then lost before its keyboard grab
# takes hold; a command whose window did not come is therefore chosen again.
record_screen_via_menu() {
  for attempt in 1 2 3; do
    open_tray_menu 1
    choose_menu_item "$ROW_RECORD_SCREEN"
    if wait_app_dialog 6 300; then
      press_start_if_dialog
      return 0
    fi
    xdotool key Escape
    sleep 0.5
  done
  fail "Record Screen did not open the start dialog"
}

stop_record_via_menu() {
  open_tray_menu 1
  choose_menu_item "$ROW_STOP_RECORD"
}

# quit_via_menu [<row>]: "Quit" from the menu; while a take runs, "Pause
# Record" is selectable too and Quit is one row further down
# ($ROW_QUIT_WHILE_RECORDING).
quit_via_menu() {
  for attempt in 1 2 3; do
    open_tray_menu 1
    choose_menu_item "${1:-$ROW_QUIT}"
    wait_for 15 process_gone "$APP_PID" && return 0
    xdotool key Escape
    sleep 0.5
  done
}

# ---- the tray's tooltip ----

# The tooltip of the tray icon, while it shows: a visible window of ours
# wider than the icon, near it, that is no menu (none is open).
tray_tooltip_window() {
  local w
  for w in $(xdotool search --onlyvisible --classname talvane 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$w" 2>/dev/null)"
    if [ "$WIDTH" -gt 60 ] && [ "$HEIGHT" -lt 300 ] && [ "$Y" -lt 300 ]; then
      TOOLTIP_GEOMETRY="${WIDTH}x$HEIGHT+$X+$Y"
      return 0
    fi
  done
  return 1
}

# tray_tooltip [<picture>]: hovers the pointer on the tray icon and prints
# the text its tooltip shows (read by OCR); with <picture>, the screen is
# kept there as it looked. The pointer is taken away again afterwards.
tray_tooltip() {
  local shot=${1:-$WORK/tooltip.png}
  eval "$(xdotool getwindowgeometry --shell "$TRAY")"
  xdotool mousemove $((X + WIDTH / 2 - 4)) $((Y + HEIGHT / 2))
  sleep 0.2
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
  wait_for 5 tray_tooltip_window || { xdotool mousemove 960 700; return 1; }
  sleep 0.3  # drawn
  tray_tooltip_window
  import -window root "$shot"
  xdotool mousemove 960 700
  text_in "$shot" "$TOOLTIP_GEOMETRY"
}

# ---- dialog helpers ----

# The active window when it is one of the program's (class "talvane").
app_active_window() {
  local w
  w=$(xdotool getactivewindow 2>/dev/null) || return 1
  xprop -id "$w" WM_CLASS 2>/dev/null | grep -q '"talvane"' || return 1
  echo "$w"
}

# frame_geometry <window>: FX FY FW FH of the window with its window-manager
# frame (openbox decorations from _NET_FRAME_EXTENTS).
frame_geometry() {
  local info ext l r t b
  info=$(xwininfo -id "$1" 2>/dev/null) || return 1
  FX=$(awk '/Absolute upper-left X/ { print $NF }' <<<"$info")
  FY=$(awk '/Absolute upper-left Y/ { print $NF }' <<<"$info")
  FW=$(awk '/Width:/ { print $NF }' <<<"$info")
  FH=$(awk '/Height:/ { print $NF }' <<<"$info")
  ext=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= //p' | tr -d ' ')
  IFS=, read -r l r t b <<<"${ext:-0,0,0,0}"
  FX=$((FX - l)); FY=$((FY - t)); FW=$((FW + l + r)); FH=$((FH + t + b))
}

# marker_frames: "x,y" of the frames of the program's visible 20x20 windows
# (the corner markers), sorted.
marker_frames() {
  local w
  for w in $(xdotool search --onlyvisible --classname talvane 2>/dev/null); do
    xwininfo -id "$w" 2>/dev/null | grep -q 'Width: 20$' || continue
    xwininfo -id "$w" 2>/dev/null | grep -q 'Height: 20$' || continue
    frame_geometry "$w" && echo "$FX,$FY"
  done | sort
}

# wait_app_dialog <seconds> <min width> [<id it must not be>]: waits until a
# window of the program at least that wide is active; sets DIALOG.
wait_app_dialog() { wait_for "$1" app_dialog_active "$2" "${3:-}"; }
app_dialog_active() {  # app_dialog_active <min width> <id it must not be>
  local w
  w=$(app_active_window) && [ "$w" != "$2" ] && frame_geometry "$w" && [ "$FW" -ge "$1" ] && DIALOG=$w
}

# Every recording now begins in the start dialog; Return presses its focused
# "Start" button.
press_start_if_dialog() {
  wait_app_dialog 10 300 || fail "the start dialog did not appear"
  START_DIALOG=$DIALOG
  xdotool key Return
  wait_for 5 window_gone "$START_DIALOG" || fail "the start dialog did not close after Start"
}

# "Stop Record" from the menu, then waits until the stop has finished: the
# stop dialog (or a message about the recording) is up and active.
stop_recording_and_wait() {
  local before=${1:-}
  for attempt in 1 2 3; do
    stop_record_via_menu
    wait_app_dialog 20 300 "$before" && return 0
    xdotool key Escape
    sleep 0.5
  done
  fail "the recording did not finish: no stop dialog"
}

# From an open start dialog: Start, about two seconds of recording, Stop,
# the stop dialog finished and the program quit; $MOVIE is the movie, checked
# playable.
record_briefly_and_quit() {
  press_start_if_dialog
  wait_for 10 sh -c "ls '$MOVIE_DIR' 2>/dev/null | grep -q '^Movie '" || fail "Start did not begin a recording"
  sleep 2
  stop_recording_and_wait "$START_DIALOG"
  finish_stop_dialog
  quit_via_menu
  wait_app_exit 15 || fail "the program did not end after Quit"
  MOVIE=$(the_movie)
  assert_playable "$MOVIE"
}

# Presses Finish (the focused button) in the stop dialog found by
# stop_recording_and_wait and waits until it has closed. Quit while it is
# open would only bring it to the front.
finish_stop_dialog() {
  xdotool key Return
  wait_for 5 window_gone "$DIALOG" || fail "Finish did not close the stop dialog"
}

# wait_message_box <seconds> <what was expected>: a "Message" box is shown;
# sets BOX to its window.
wait_message_box() {
  wait_for "$1" message_box_shown || fail "no message: $2"
}
# The box is taken from the search that found it: the window manager may
# unmap it for a moment right after (while it frames and places it), and a
# second search then comes back empty.
message_box_shown() {
  BOX=$(xdotool search --onlyvisible --name '^Message$' 2>/dev/null | head -1)
  [ -n "$BOX" ]
}

# ---- preferences ----

# The stored "bin" form of a text: "bin" and the hexadecimal of its bytes.
bin_text() { printf 'bin%s' "$(printf '%s' "$1" | od -An -tx1 | tr -d ' \n' | tr 'a-f' 'A-F')"; }

# write_preferences <key> <value> ...: $WORK/config.plist with these values
# (already in their stored form) in the "Preferences" section.
write_preferences() {
  {
    echo '<?xml version="1.0" encoding="utf-8"?>'
    echo '<plist version="1.0">'
    echo '  <dict>'
    echo '    <key>Preferences</key>'
    echo '    <dict>'
    while [ $# -ge 2 ]; do
      echo "      <key>$1</key>"
      echo "      <string>$2</string>"
      shift 2
    done
    echo '    </dict>'
    echo '  </dict>'
    echo '</plist>'
  } > "$WORK/config.plist"
}

# Presses OK in the "Message" box found by wait_message_box.
dismiss_message_box() {
  xdotool windowactivate --sync "$BOX" 2>/dev/null
  xdotool key Return
}

# ---- files that appear whole ----

# watch_file_writes <folder>: from now on, the names that appear in the
# folder and the writes into its files are noted in $WORK/writes.log.
watch_file_writes() {
  mkdir -p "$1"
  inotifywait -m -e create,moved_to,modify,close_write --format '%e|%f' "$1" \
    >"$WORK/writes.log" 2>"$WORK/writes.err" &
  WRITES_MONITOR=$!
  ON_CLEANUP="${ON_CLEANUP:+$ON_CLEANUP; }kill $WRITES_MONITOR 2>/dev/null"
  wait_for 5 grep -q "Watches established" "$WORK/writes.err" || fail "inotifywait did not start"
}

# appeared_whole <name prefix>: files of such names appeared in the watched
# folder, and none was written under its own name, where a reader could
# have found it half written.
appeared_whole() {
  local written
  grep -qE "^(CREATE|MOVED_TO)\|$1" "$WORK/writes.log" || fail "no file '$1...' appeared"
  written=$(grep -E "^[A-Z_,]*(MODIFY|CLOSE_WRITE)[A-Z_,]*\|$1" "$WORK/writes.log" | sort -u | head -3)
  [ -z "$written" ] || fail "files were written under their own names, readable half written: $written"
}

# ---- displays of a test's own ----

# use_private_display xvfb <W>x<H> [<tray monitor>]
# use_private_display two-monitors [<tray monitor>]
# From here on the test runs on an X display of its own, with its own window
# manager and tray host (scripts/headless-desktop.sh, start_private_display),
# stopped at the test's end. Call after make_workdir.
use_private_display() {
  # ctest ends a desktop test after 300 s with a signal that leaves no time
  # for the teardown; the display's own time limit ends it soon after.
  LV_PRIVATE_LIFETIME=${LV_PRIVATE_LIFETIME:-330}
  # shellcheck source=../../scripts/headless-desktop.sh
  source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/headless-desktop.sh"
  local kind="$1"
  shift
  [ "$kind" = xvfb ] && set -- "$1x24" "${@:2}"
  on_cleanup stop_private_display
  trap 'exit 143' TERM INT   # the teardown runs on exit
  # Other desktops start and stop beside ours; once, the window manager could
  # not connect to a new server that had just answered. Hence a second try.
  local attempt
  for attempt in 1 2; do
    start_private_display "$LUMIVEX_BUILD_DIR/tests/desktop" "$kind" "$@" && return 0
    tail -n 5 "$LV_PRIVATE_DIR"/*.log >&2
    stop_private_display
  done
  fail "the private $kind display did not start"
}

# ---- the snapshot overlay; screens of known content ----

# The root window shows blocks of BLOCK pixels, each of a colour far from its
# neighbours', so a picture taken at a wrong place or scale has other colours.
BLOCK=120
block_colour() {  # block_colour <x> <y>: "r g b" of the blocks picture there
  local c=$(($1 / BLOCK)) r=$(($2 / BLOCK))
  echo "$(((c * 97 + r * 31 + 40) % 256)) $(((c * 53 + r * 151 + 90) % 256)) $(((c * 31 + r * 89 + 160) % 256))"
}

show_blocks_on_root() {  # show_blocks_on_root <W> <H>
  local cols=$((($1 + BLOCK - 1) / BLOCK)) rows=$((($2 + BLOCK - 1) / BLOCK)) c r
  {
    echo "P3 $cols $rows 255"
    for ((r = 0; r < rows; r++)); do
      for ((c = 0; c < cols; c++)); do block_colour $((c * BLOCK)) $((r * BLOCK)); done
    done
  } >"$WORK/blocks.ppm"
  convert "$WORK/blocks.ppm" -sample "$((cols * BLOCK))x$((rows * BLOCK))!" -crop "$1x$2+0+0" +repage \
    "$WORK/blocks.png" || fail "cannot make the blocks picture"
  # display ends with status 1 even when the root shows the picture.
  display -window root "$WORK/blocks.png"
  import -window root "$WORK/root.png"
  shows_blocks "$WORK/root.png" 0 0 "$1" "$2" >&2 || fail "the screen does not show the blocks"
}

# shows_blocks <picture> <X> <Y> <W> <H>: the picture, taken of the screen
# area W x H at X,Y, has the blocks' colours at the middles of the blocks
# that lie inside the area (lossy video allowed); prints the first mismatch.
shows_blocks() {
  local x y cx cy got want checked=0
  for x in $(($2 + $4 / 5)) $(($2 + $4 / 2)) $(($2 + 4 * $4 / 5)); do
    for y in $(($3 + $5 / 5)) $(($3 + 4 * $5 / 5)); do
      cx=$((x / BLOCK * BLOCK + BLOCK / 2)); cy=$((y / BLOCK * BLOCK + BLOCK / 2))
      [ "$cx" -ge $(($2 + 10)) ] && [ "$cx" -lt $(($2 + $4 - 10)) ] &&
        [ "$cy" -ge $(($3 + 10)) ] && [ "$cy" -lt $(($3 + $5 - 10)) ] || continue
      got=$(colour_of "$1" "20x20+$((cx - $2 - 10))+$((cy - $3 - 10))")
      want=$(block_colour "$cx" "$cy")
      colour_near "$got" "$want" 24 || { echo "at screen $cx,$cy: $got, the screen has $want"; return 1; }
      checked=$((checked + 1))
    done
  done
  [ "$checked" -gt 0 ]
}

# open_overlay <menu row> <WxH+X+Y>: takes $WORK/before.png of the screen,
# chooses the command and waits until the overlay dims that part of it.
open_overlay() {
  import -window root "$WORK/before.png"
  open_tray_menu 1
  choose_menu_item "$1"
  wait_for 10 screen_changed "$WORK/before.png" "$2" || fail "the overlay did not open (no dimming at $2)"
}
