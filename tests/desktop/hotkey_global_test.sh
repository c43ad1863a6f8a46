#!/usr/bin/env bash
# Global hot keys of the real program, pressed with xdotool:
# - "RecordScreenHotkey" Ctrl+Alt+R records the screen and "QuitRecordHotkey"
#   Ctrl+F1 (stored as "Ctrl + 112") stops it, also with NumLock or CapsLock
#   on; a second action stored with the same combination does not take it;
# - a combination stored without Ctrl ("Shift + A", "36" = Home) does nothing
#   and takes no key: the program that has the focus still gets those keys;
# - a second instance cannot take the first one's keys, says so once (the
#   keys XGrabKey refused as held by another program) and keeps running.
source "$(dirname "$0")/lib.sh"
make_workdir

MOVIES="$HOME/Videos/Lumivex Screen Recorder"
SECOND_PID=""
WORK2=""
XEV_PID=""

# The lock keys belong to the shared desktop: leave them off whatever happens.
finish() {
  [ "$(lock_state "Num Lock")" = on ] && xdotool key Num_Lock
  [ "$(lock_state "Caps Lock")" = on ] && xdotool key Caps_Lock
  [ -n "$SECOND_PID" ] && kill "$SECOND_PID" 2>/dev/null && wait "$SECOND_PID" 2>/dev/null
  [ -n "$XEV_PID" ] && kill "$XEV_PID" 2>/dev/null && wait "$XEV_PID" 2>/dev/null
  [ -n "$WORK2" ] && rm -rf "$WORK2"
  cleanup
}
trap finish EXIT

# write_config <dir> <key> <value> ...: a config.plist with those preferences.
write_config() {
  local dir=$1; shift
  {
    echo '<?xml version="1.0" encoding="UTF-8"?>'
    echo '<plist version="1.0"><dict><key>Preferences</key><dict>'
    while [ $# -ge 2 ]; do
      echo "<key>$1</key><string>$2</string>"
      shift 2
    done
    echo '</dict></dict></plist>'
  } >"$dir/config.plist"
}

# The hot keys are registered at the end of the start-up, a moment after the
# tray icon shows.
start_app_with_hotkeys() {
  start_app
  wait_tray_icon
  sleep 2
}

movie_count() { find "$1" -maxdepth 1 -type f -name 'Movie *' 2>/dev/null | wc -l; }
more_movies_than() { [ "$(movie_count "$MOVIES")" -gt "$1" ]; }
newest_movie() { ls -t "$1"/Movie\ * 2>/dev/null | head -n1; }

# After a record hot key: when a start dialog opens (a newly active window of
# the program), presses its focused "Start" button; nothing when the
# recording began at once.
press_start_if_new_dialog() {
  local previous=$1 movies=$2 w
  for ((i = 0; i < 100; i++)); do
    more_movies_than "$movies" && return 0
    if w=$(app_active_window) && [ "$w" != "$previous" ] && frame_geometry "$w" && [ "$FW" -ge 300 ]; then
      xdotool key Return
      wait_for 5 window_gone "$w" || fail "the start dialog did not close after Start"
      return 0
    fi
    sleep 0.1
  done
}

# record_and_stop <label>: Ctrl+Alt+R, about 2 s of recording, Ctrl+F1; the
# new movie must appear, stop growing and decode.
record_and_stop() {
  local label=$1 count before movie size
  count=$(movie_count "$MOVIES")
  before=$(app_active_window || true)
  xdotool key ctrl+alt+r
  press_start_if_new_dialog "$before" "$count"
  wait_for 10 more_movies_than "$count" ||
    { cat "$WORK/app.log"; fail "$label: Ctrl+Alt+R started no recording"; }
  sleep 2
  xdotool key ctrl+F1
  sleep 1.5
  movie=$(newest_movie "$MOVIES")
  size=$(stat -c %s "$movie")
  [ "$size" -gt 0 ] || fail "$label: Ctrl+F1 did not finish the movie"
  sleep 1.5
  [ "$(stat -c %s "$movie")" -eq "$size" ] || fail "$label: Ctrl+F1 did not stop the recording"
  assert_playable "$movie"
  note "$label: recorded and stopped $(basename "$movie")"
}

lock_state() { xset q | grep -o "$1: *[a-z]*" | awk '{ print $NF }'; }
lock_is() { [ "$(lock_state "$1")" = "$2" ]; }
set_lock() {  # set_lock "Num Lock"|"Caps Lock" on|off
  local key=Num_Lock
  [ "$1" = "Caps Lock" ] && key=Caps_Lock
  lock_is "$1" "$2" || xdotool key "$key"
  wait_for 2 lock_is "$1" "$2" || fail "cannot turn $1 $2"
}

# --- a combination without Ctrl never acts and takes no key ---
write_config "$WORK" RecordScreenHotkey "Shift + A" CaptureScreenHotkey "36"
start_app_with_hotkeys
# Another program with the focus: xev prints every key its window receives.
stdbuf -oL xev -event keyboard -name lumivex-keys >"$WORK/xev.log" 2>&1 &
XEV_PID=$!
wait_for 10 xdotool search --onlyvisible --name '^lumivex-keys$' || fail "the key window did not appear"
KEYS_WINDOW=$(xdotool search --onlyvisible --name '^lumivex-keys$' | head -1)
xdotool windowactivate --sync "$KEYS_WINDOW" || fail "cannot give the key window the focus"
sleep 0.5
xdotool key shift+a Home
received() { grep -q "(keysym $1)" "$WORK/xev.log"; }
wait_for 3 received "0x41, A" || fail "Shift+A did not reach the program with the focus"
wait_for 3 received "0xff50, Home" || fail "Home did not reach the program with the focus"
sleep 1
[ "$(movie_count "$MOVIES")" -eq 0 ] || fail "Shift+A without Ctrl started a recording"
if w=$(app_active_window) && frame_geometry "$w" && [ "$FW" -ge 300 ]; then
  fail "a key without Ctrl opened a window"
fi
kill "$XEV_PID"; wait "$XEV_PID" 2>/dev/null; XEV_PID=""
kill "$APP_PID"; wait_app_exit 10 || fail "the program did not end on SIGTERM"
note "Shift + A, Home: no action, keys left to the focused program"

# --- record and stop, with the lock keys in every state ---
write_config "$WORK" RecordScreenHotkey "Ctrl + Alt + R" RecordWindowHotkey "Ctrl + Alt + R" \
  QuitRecordHotkey "Ctrl + 112"
start_app_with_hotkeys
set_lock "Num Lock" off; set_lock "Caps Lock" off
record_and_stop "plain"
set_lock "Num Lock" on
record_and_stop "NumLock on"
set_lock "Caps Lock" on
record_and_stop "NumLock and CapsLock on"
set_lock "Num Lock" off
record_and_stop "CapsLock on"
set_lock "Caps Lock" off
[ "$(movie_count "$MOVIES")" -eq 4 ] || fail "expected 4 movies, found $(movie_count "$MOVIES")"

# --- a second instance with the same keys ---
WORK2=$(mktemp -d /tmp/lumivex-test.XXXXXX)
cp -r "$LUMIVEX_OUTPUT_DIR"/. "$WORK2"/
mkdir -p "$WORK2/home/Videos" "$WORK2/home/Pictures"
write_config "$WORK2" RecordScreenHotkey "Ctrl + Alt + R" QuitRecordHotkey "Ctrl + 112"
# Another user's program on the same display, say: a session bus of its
# own, so that it is not this session's running program.
(cd "$WORK2" && HOME="$WORK2/home" XDG_CONFIG_HOME="$WORK2/home/.config" \
  DBUS_SESSION_BUS_ADDRESS="unix:path=$WORK2/no-bus" exec ./talvane) \
  >"$WORK2/app.log" 2>&1 &
SECOND_PID=$!
two_icons() { [ "$(for w in $(xdotool search --onlyvisible --classname talvane); do
  eval "$(xdotool getwindowgeometry --shell "$w")"; [ "$WIDTH" -le 32 ] && echo "$w"; done | wc -l)" -ge 2 ]; }
wait_for 15 two_icons || { cat "$WORK2/app.log"; fail "the second instance shows no tray icon"; }
# Its registrations, refused, come after its icon; it says once which keys
# other programs hold.
wait_message_box 15 "the second instance did not say its keys are in use"
told=$(grep -a 'Message: ' "$WORK2/home/.local/state/lumivex/talvane.log")
note "second instance told: $told"
[ "$(grep -c . <<<"$told")" -eq 1 ] || fail "the second instance told more than once"
grep -q '"Ctrl + Alt + R" (Record Screen) and "Ctrl + 112" (Quit Recording) are in use by other programs' \
  <<<"$told" || fail "the second instance did not name the keys in use"
dismiss_message_box
wait_for 5 sh -c '! xdotool search --onlyvisible --name "^Message$"' || fail "the message stayed"
kill -0 "$SECOND_PID" 2>/dev/null || { cat "$WORK2/app.log"; fail "the second instance ended"; }
record_and_stop "first instance, second one running"
[ "$(movie_count "$WORK2/home/Videos/Lumivex Screen Recorder")" -eq 0 ] ||
  fail "the second instance recorded on the first one's hot key"
kill -0 "$SECOND_PID" 2>/dev/null || { cat "$WORK2/app.log"; fail "the second instance ended"; }
if grep -qi "BadAccess\|X Window System error" "$WORK2/app.log"; then
  cat "$WORK2/app.log"; fail "the refused grab was reported as an X error"
fi
note "second instance: keys refused, still running"

kill "$SECOND_PID"; wait "$SECOND_PID" 2>/dev/null; SECOND_PID=""
kill "$APP_PID"; wait_app_exit 10 || fail "the program did not end on SIGTERM"
note "ok"
