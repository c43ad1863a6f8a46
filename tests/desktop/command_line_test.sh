#!/usr/bin/env bash
# The command line drives the one running program: each command is handed
# to it and the command line ends at once with status 0; a plain second
# start leaves one tray icon and tells the user the program runs; a command
# with no program running starts it and runs; an unknown option prints the
# usage and ends with status 2. An unknown command sent over the session
# bus reaches the log cut short, as one line.
source "$(dirname "$0")/lib.sh"
make_workdir
LEFT=300 TOP=200 RIGHT=700 BOTTOM=500
xsetroot -solid '#c0c0c0'   # light: the overlay's dimming shows on it

# talvane_cli <args...>: the command line, which must end within 10 s; its
# status in CLI_STATUS, its output in $WORK/cli.out.
talvane_cli() {
  (cd "$WORK" && timeout 10 ./talvane "$@") >"$WORK/cli.out" 2>&1
  CLI_STATUS=$?
  [ "$CLI_STATUS" -ne 124 ] || fail "talvane $* did not end within 10 s"
}
tray_icons() {
  local w n=0
  for w in $(xdotool search --onlyvisible --classname talvane 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$w")"
    [ "$WIDTH" -le 32 ] && [ "$HEIGHT" -le 32 ] && n=$((n + 1))
  done
  echo "$n"
}

# ---- an unknown option ----
talvane_cli --no-such-option
[ "$CLI_STATUS" -eq 2 ] || fail "an unknown option ended with status $CLI_STATUS, not 2"
grep -q "no-such-option" "$WORK/cli.out" || fail "the unknown option is not named: $(cat "$WORK/cli.out")"
grep -q -- "--record-region" "$WORK/cli.out" || fail "no usage after an unknown option"
[ "$(tray_icons)" -eq 0 ] || fail "an unknown option started the program"

# ---- not running: the command starts the program, which runs it ----
# The overlay is seen by its dimming of the light screen, and its end by the
# screen being as before.
CENTRE=400x300+760+390
import -window root "$WORK/before.png"
overlay_shown() { screen_changed "$WORK/before.png" "$CENTRE"; }
overlay_gone() { ! screen_changed "$WORK/before.png" "$CENTRE"; }
# close_overlay: Escape until the screen is as before (a key sent while the
# overlay is still taking the keyboard can be lost).
close_overlay() {
  for attempt in 1 2 3; do
    sleep 0.5
    xdotool key Escape
    wait_for 3 overlay_gone && return 0
  done
  fail "Escape did not close the overlay"
}
watch_notifications
start_app --capture-screen
wait_tray_icon
wait_for 10 overlay_shown || fail "--capture-screen at the start opened no overlay (no dimming)"
close_overlay
note "--capture-screen started the program and opened the overlay"

# ---- a second plain start ----
talvane_cli
[ "$CLI_STATUS" -eq 0 ] || fail "a second start ended with status $CLI_STATUS: $(cat "$WORK/cli.out")"
wait_notification 5 "is already running" || fail "the running program did not tell it is already running"
sleep 1
[ "$(tray_icons)" -eq 1 ] || fail "$(tray_icons) tray icons after a second start"
kill -0 "$APP_PID" || fail "the running program ended"
note "second start: one icon, the user told"

# ---- an unknown command of 100 kB over the session bus ----
gdbus call --session --dest org.example.lumivex.ScreenRecorder \
  --object-path /org/example/lumivex/ScreenRecorder --method org.example.lumivex.ScreenRecorder.Command \
  "$(printf 'nonsense\nFORGED LINE'; head -c 100000 /dev/zero | tr '\0' x)" >/dev/null ||
  fail "the running program did not take a command over the bus"
log="$HOME/.local/state/lumivex/talvane.log"
wait_for 5 grep -q "Unknown command from a later start: nonsense" "$log" || fail "the unknown command was not logged"
longest=$(awk '{ if (length($0) > n) n = length($0) } END { print n + 0 }' "$log")
[ "$longest" -lt 1000 ] || fail "a log line of $longest bytes"
! grep "FORGED LINE" "$log" | grep -vq "Unknown command" || fail "the command added a line of its own to the log"
kill -0 "$APP_PID" || fail "the running program ended"
note "an unknown command over the bus: logged in $longest bytes at most"

# ---- --record-region, --stop ----
talvane_cli --record-region
[ "$CLI_STATUS" -eq 0 ] || fail "--record-region ended with status $CLI_STATUS"
wait_for 10 overlay_shown || fail "--record-region opened no overlay (no dimming)"
sleep 0.5
drag $LEFT $TOP $RIGHT $BOTTOM
press_start_if_dialog
wait_for 10 sh -c "ls '$MOVIE_DIR' 2>/dev/null | grep -q '^Movie '" || fail "Start did not begin a recording"
sleep 2
talvane_cli --stop
[ "$CLI_STATUS" -eq 0 ] || fail "--stop ended with status $CLI_STATUS"
wait_app_dialog 20 300 "$START_DIALOG" || fail "--stop showed no stop dialog"
finish_stop_dialog
assert_playable "$(the_movie)"
note "--record-region and --stop: a playable movie"

# ---- --quit ----
rm -f "$WORK/config.plist"
talvane_cli --quit
[ "$CLI_STATUS" -eq 0 ] || fail "--quit ended with status $CLI_STATUS"
wait_app_exit 15 || fail "--quit did not end the program"
[ -s "$WORK/config.plist" ] || fail "--quit did not write the preferences"
note "ok"
