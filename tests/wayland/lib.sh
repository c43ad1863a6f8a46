# Shared helpers of the Wayland tests. Each test runs the real program as
# the Wayland desktop's user (sway refuses root, so the whole session runs
# as that user), from a private copy of the output folder with a private
# HOME, in the desktop that scripts/test started (scripts/wayland-desktop.sh;
# LUMIVEX_WAYLAND_ENV names its environment file).

set -u
: "${LUMIVEX_OUTPUT_DIR:?run through ctest}"
if [ -z "${LUMIVEX_WAYLAND_ENV:-}" ]; then
  echo "SKIP: no Wayland desktop (LUMIVEX_WAYLAND_ENV is not set; scripts/test starts one)"
  exit 77
fi
[ -r "$LUMIVEX_WAYLAND_ENV" ] || { echo "FAIL: cannot read $LUMIVEX_WAYLAND_ENV" >&2; exit 1; }
SESSION_USER=${LUMIVEX_WAYLAND_USER:-lumivex-wl}
mapfile -t SESSION_ENV <"$LUMIVEX_WAYLAND_ENV"
HELPERS="$LUMIVEX_BUILD_DIR/tests/wayland"
WORK=""
source "$(dirname "${BASH_SOURCE[0]}")/../lib/common.sh"

# as_session <command...>: the command as the desktop's user with the
# session's environment (and the test's HOME once make_workdir ran).
# Background starts use "${SESSION_ARGV[@]}" after session_argv directly, so
# that $! is the started program itself (setpriv and env exec).
session_argv() {
  local home=${WORK:+$WORK/home}
  SESSION_ARGV=(setpriv --reuid="$SESSION_USER" --regid="$SESSION_USER" --init-groups
    env -i PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 NO_AT_BRIDGE=1 HOME="${home:-/nonexistent}"
    ${home:+XDG_CONFIG_HOME=$home/.config XDG_STATE_HOME=$home/.local/state} "${SESSION_ENV[@]}")
}
as_session() {
  session_argv
  "${SESSION_ARGV[@]}" "$@"
}

# windows: one line per window of the compositor: pid, app_id, x, y, width,
# height, focused (0/1), title.
windows() {
  as_session swaymsg -t get_tree -r | jq -r '
    recurse(.nodes[]?, .floating_nodes[]?) | select(.type == "con" or .type == "floating_con")
    | select(.pid != null)
    | "\(.pid) \(.app_id // "-") \(.rect.x) \(.rect.y) \(.rect.width) \(.rect.height) \(if .focused then 1 else 0 end) \(.name)"'
}

fail() {
  echo "FAIL: $*" >&2
  if [ -n "$WORK" ]; then
    [ -f "$WORK/app.log" ] && { echo "--- program output (last lines):" >&2; tail -n 20 "$WORK/app.log" >&2; }
    local log="$WORK/home/.local/state/lumivex/talvane.log"
    [ -f "$log" ] && { echo "--- program log (last lines):" >&2; tail -n 20 "$log" >&2; }
    [ -f "$WORK/watcher.log" ] && { echo "--- tray watcher:" >&2; cut -c1-400 "$WORK/watcher.log" >&2; }
  fi
  [ -n "$WORK" ] && as_session grim "$WORK/failed.png" 2>/dev/null && cp "$WORK/failed.png" "/tmp/lumivex-wl-failed-$(basename "$0" .sh).png" && echo "--- screen: /tmp/lumivex-wl-failed-$(basename "$0" .sh).png" >&2
  echo "--- windows (pid app_id x y w h focused title):" >&2
  windows >&2 2>/dev/null
  exit 1
}

# Makes $WORK (a copy of the output folder and the helpers, owned by the
# desktop's user: the build folder may not be readable by it) and a private
# HOME in it.
make_workdir() {
  WORK=$(mktemp -d /tmp/lumivex-wl-test.XXXXXX)
  cp -r "$LUMIVEX_OUTPUT_DIR"/. "$WORK"/
  rm -f "$WORK/config.plist" "$WORK/config.plist.bad"
  cp "$LUMIVEX_SOURCE_DIR/tests/wayland/sni_watcher.py" "$LUMIVEX_SOURCE_DIR/tests/wayland/content_window.py" "$WORK/"
  [ -x "$HELPERS/virtual_pointer" ] && cp "$HELPERS/virtual_pointer" "$WORK/"
  mkdir -p "$WORK/home/Videos" "$WORK/home/Pictures" "$WORK/home/.config" "$WORK/home/.local/state"
  chown -R "$SESSION_USER:" "$WORK"
  MOVIE_DIR="$WORK/home/Videos/Lumivex Screen Recorder"
  read -r SCREEN_W SCREEN_H < <(as_session swaymsg -t get_outputs -r | jq -r '.[0].rect | "\(.width) \(.height)"')
  trap cleanup EXIT
}

# ---- the program ----

# Starts the program in $WORK as the desktop's user; its output goes to
# $WORK/app.log. setpriv and env exec, so APP_PID is the program's own.
start_app() {
  session_argv
  "${SESSION_ARGV[@]}" env --chdir="$WORK" ./talvane "$@" >"$WORK/app.log" 2>&1 &
  APP_PID=$!
}

# app_window [min width]: "x y w h title" of the program's focused window at
# least that wide.
app_window() {
  windows | awk -v pid="$APP_PID" -v minw="${1:-0}" \
    '$1 == pid && $7 == 1 && $5 >= minw { t = $8; for (i = 9; i <= NF; i++) t = t " " $i; print $3, $4, $5, $6, t; f = 1; exit } END { exit !f }'
}

# wait_app_dialog <seconds> <min width>: a window of the program at least
# that wide has the focus; sets DIALOG ("x y w h title").
wait_app_dialog() {
  local limit=$(( $1 * 10 )) i
  for ((i = 0; i < limit; i++)); do
    DIALOG=$(app_window "$2") && return 0
    sleep 0.1
  done
  return 1
}

no_app_dialog() { ! app_window 300; }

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
  session_argv
  "${SESSION_ARGV[@]}" python3 "$WORK/sni_watcher.py" watch >"$WORK/watcher.log" 2>&1 &
  WATCHER_PID=$!
  wait_for 10 grep -q '"event": "ready"' "$WORK/watcher.log" || fail "the tray watcher did not start"
}

wait_tray_item() {
  wait_for "${1:-15}" grep -q '"event": "item"' "$WORK/watcher.log" || fail "no tray item registered"
}

# Desktop notifications sent on the session bus go to
# $WORK/notifications.log; wait_notification <seconds> <text> waits for one.
watch_notifications() {
  session_argv
  "${SESSION_ARGV[@]}" dbus-monitor --session "interface='org.freedesktop.Notifications',member='Notify'" \
    >"$WORK/notifications.log" 2>&1 &
  on_cleanup "kill $! 2>/dev/null"
  sleep 0.5
}
wait_notification() { wait_for "$1" grep -q -- "$2" "$WORK/notifications.log"; }

# make_speech makes a spoken phrase (before the recording: it takes a
# moment); start_speech <times> plays it <times> times into the sound server,
# in the background (SPEECH_PID); stop_speech ends it early.
make_speech() {
  as_session espeak-ng -w "$WORK/speech.wav" "The quick brown fox jumps over the lazy dog. One two three four five." ||
    fail "espeak-ng could not make the test phrase"
}
start_speech() {
  ( for ((i = 0; i < $1; i++)); do as_session paplay "$WORK/speech.wav"; done ) >/dev/null 2>&1 &
  SPEECH_PID=$!
  on_cleanup "kill $SPEECH_PID 2>/dev/null"
}
stop_speech() { kill "$SPEECH_PID" 2>/dev/null; wait "$SPEECH_PID" 2>/dev/null; }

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
  local x y w h title i
  for ((i = 0; i < 100; i++)); do
    wait_app_dialog 10 300 || fail "no start dialog \"$1\""
    read -r x y w h title <<<"$DIALOG"
    [ "$title" = "$1" ] && break
    sleep 0.1
  done
  [ "$title" = "$1" ] || fail "the focused window is \"$title\", not the start dialog \"$1\""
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
# from GTK on the way (a critical is a call on a widget that is not one).
quit_via_menu() {
  menu_click "Quit"
  wait_app_exit 15 || return 1
  if grep -q -- "-CRITICAL \*\*" "$WORK/app.log"; then
    grep -- "-CRITICAL" "$WORK/app.log" | head -3 >&2
    fail "GTK complained while the program ran"
  fi
}

# ---- screen content ----

# start_content <width> <height>: content_window.py at the top left corner.
start_content() {
  session_argv
  "${SESSION_ARGV[@]}" python3 "$WORK/content_window.py" "$1" "$2" >"$WORK/content.log" 2>&1 &
  CONTENT_PID=$!
  wait_for 10 grep -q shown "$WORK/content.log" || fail "the content window did not show: $(cat "$WORK/content.log")"
  wait_for 5 content_placed || fail "the content window is not at the top left corner"
  sleep 0.3
}
content_placed() { windows | awk -v pid="$CONTENT_PID" '$1 == pid && $3 == 0 && $4 == 0 { f = 1 } END { exit !f }'; }
RED="230 40 40"; BLUE="40 40 230"; GREEN="40 200 60"

# assert_content_halves <movie> <seconds>: the frame at that time shows the
# content's halves (content_window.py) where they are: the left one red or
# blue (it switches every 100 ms), the right one green.
assert_content_halves() {
  local fw fh box left right
  ffmpeg -v error -ss "$2" -i "$1" -frames:v 1 -y "$WORK/frame.png" || fail "cannot extract a frame at ${2}s"
  read -r fw fh < <(identify -format '%w %h\n' "$WORK/frame.png")
  box=$((fw / 8))x$((fh / 8))
  left=$(colour_of "$WORK/frame.png" "$box+$((fw / 4 - fw / 16))+$((fh / 2 - fh / 16))")
  right=$(colour_of "$WORK/frame.png" "$box+$((fw * 3 / 4 - fw / 16))+$((fh / 2 - fh / 16))")
  note "frame at ${2}s (${fw}x${fh}): left $left, right $right"
  colour_near "$right" "$GREEN" 30 || fail "the right half of the frame is $right, not green ($GREEN)"
  colour_near "$left" "$RED" 30 || colour_near "$left" "$BLUE" 30 ||
    fail "the left half of the frame is $left, neither red ($RED) nor blue ($BLUE)"
}
