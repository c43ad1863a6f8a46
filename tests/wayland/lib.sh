# The Wayland tests' driver: sway's desktop, which scripts/test started
# (scripts/wayland-desktop.sh; LUMIVEX_WAYLAND_ENV names its environment
# file). Each test runs the real program as that desktop's user from a
# private copy of the output folder with a private HOME
# (tests/lib/compositor_session.sh); here is what is sway's own: its window
# list, input through wtype and a virtual pointer, and the tray through a
# StatusNotifierItem watcher of the test's own.

set -u
: "${LUMIVEX_OUTPUT_DIR:?run through ctest}"
WORK=""
source "$(dirname "${BASH_SOURCE[0]}")/../lib/common.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../lib/compositor_session.sh"
use_session LUMIVEX_WAYLAND_ENV Wayland "${LUMIVEX_WAYLAND_USER:-lumivex-wl}"
HELPERS="$LUMIVEX_BUILD_DIR/tests/wayland"
FAILED_PICTURE=lumivex-wl-failed

# windows: one line per window of the compositor: pid, app_id, x, y, width,
# height, focused (0/1), title.
windows() {
  as_session swaymsg -t get_tree -r | jq -r '
    recurse(.nodes[]?, .floating_nodes[]?) | select(.type == "con" or .type == "floating_con")
    | select(.pid != null)
    | "\(.pid) \(.app_id // "-") \(.rect.x) \(.rect.y) \(.rect.width) \(.rect.height) \(if .focused then 1 else 0 end) \(.name)"'
}

screen_picture() { as_session grim "$1"; }  # screen_picture <file.png>

# Makes $WORK with the helpers (the tray watcher, the content window, the
# virtual pointer) and a private HOME; SCREEN_W and SCREEN_H are the
# output's size.
make_workdir() {
  local helpers=("$LUMIVEX_SOURCE_DIR/tests/wayland/sni_watcher.py" "$LUMIVEX_SOURCE_DIR/tests/wayland/content_window.py")
  [ -x "$HELPERS/virtual_pointer" ] && helpers+=("$HELPERS/virtual_pointer")
  make_session_workdir lumivex-wl-test "${helpers[@]}"
  trap cleanup EXIT
  read -r SCREEN_W SCREEN_H < <(as_session swaymsg -t get_outputs -r | jq -r '.[0].rect | "\(.width) \(.height)"')
}

# ---- input ----

keys() { as_session wtype -s 50 "$@"; }  # keys <wtype arguments>, e.g. keys -k Return

# pointer <virtual_pointer commands>: move X Y | down BTN | up BTN | click BTN | sleep MS
pointer() {
  [ -x "$WORK/virtual_pointer" ] || fail "no pointer helper (build the tests after scripts/build-portal-backend)"
  as_session "$WORK/virtual_pointer" "$SCREEN_W" "$SCREEN_H" "$@"
}

drag() {  # drag x1 y1 x2 y2, with real motion in between, as one pointer
  pointer move "$1" "$2" sleep 100 down left sleep 100 move $((($1 + $3) / 2)) $((($2 + $4) / 2)) sleep 100 \
    move "$3" "$4" sleep 100 up left sleep 300
}

# ---- the tray (StatusNotifierItem) ----

# Our own watcher and host; the program must find it on the bus when it
# starts. Its events go to $WORK/watcher.log.
start_watcher() {
  start_helper "$WORK/watcher.log" python3 "$WORK/sni_watcher.py" watch
  WATCHER_PID=$HELPER_PID
  wait_for 10 grep -q '"event": "ready"' "$WORK/watcher.log" || fail "the tray watcher did not start"
}

wait_tray_item() {
  wait_for "${1:-15}" grep -q '"event": "item"' "$WORK/watcher.log" || fail "no tray item registered"
}

menu_labels() { as_session python3 "$WORK/sni_watcher.py" labels; }

# menu_click <label>: the menu entry, as a host does on a click.
menu_click() {
  as_session python3 "$WORK/sni_watcher.py" click "$1" >>"$WORK/clicks.log" 2>&1 ||
    fail "cannot click '$1' in the tray menu: $(tail -n1 "$WORK/clicks.log")"
}

# Every recording begins in the start dialog, titled with its command. Its
# "Start" button is the bottom right one; it is clicked with the pointer:
# keys from the test's virtual keyboard reach the dialog (Escape closes it)
# but do not press its buttons.
press_start() {  # press_start <dialog title>
  local x y w h title
  wait_app_dialog 10 300 || fail "no start dialog \"$1\""
  if ! wait_app_dialog 10 300 "$1"; then
    read -r x y w h title <<<"$(app_window 300)"
    fail "the focused window is \"${title:-}\", not the start dialog \"$1\""
  fi
  read -r x y w h title <<<"$DIALOG"
  note "start dialog: $DIALOG"
  sleep 0.3
  pointer move $((x + w - 83)) $((y + h - 39)) click left
  wait_for 5 no_app_dialog || fail "the start dialog did not close after Start"
}

record_screen_via_menu() {
  menu_click "Record Screen"
  press_start "Record Screen"
}

# "Stop Record" from the menu, then waits for the stop dialog.
stop_recording_and_wait() {
  menu_click "Stop Record"
  wait_app_dialog 20 300 || fail "the recording did not finish: no stop dialog"
  note "stop dialog: $DIALOG"
}

# Quit from the menu; the program must end, and must have had no complaint
# from GTK on the way.
quit_via_menu() {
  menu_click "Quit"
  wait_app_exit_without_gtk_criticals 15
}

# ---- screen content ----

# start_content <width> <height>: content_window.py at the top left corner.
start_content() {
  content_window "$1" "$2" || fail "the content window is not at the top left corner"
}
content_placed() { windows | awk -v pid="$CONTENT_PID" '$1 == pid && $3 == 0 && $4 == 0 { f = 1 } END { exit !f }'; }

# assert_content_halves <movie> <seconds>: the frame at that time shows the
# content's halves (content_window.py) where they are: the left one red or
# blue (it switches every 100 ms), the right one green.
assert_content_halves() {
  local fw fh box left right
  frame_at "$1" "$2" "$WORK/frame.png"
  fw=$FRAME_W fh=$FRAME_H
  box=$((fw / 8))x$((fh / 8))
  left=$(colour_of "$WORK/frame.png" "$box+$((fw / 4 - fw / 16))+$((fh / 2 - fh / 16))")
  right=$(colour_of "$WORK/frame.png" "$box+$((fw * 3 / 4 - fw / 16))+$((fh / 2 - fh / 16))")
  note "frame at ${2}s (${fw}x${fh}): left $left, right $right"
  colour_near "$right" "$GREEN" 30 || fail "the right half of the frame is $right, not green ($GREEN)"
  colour_near "$left" "$RED" 30 || colour_near "$left" "$BLUE" 30 ||
    fail "the left half of the frame is $left, neither red ($RED) nor blue ($BLUE)"
}
