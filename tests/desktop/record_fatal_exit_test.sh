#!/usr/bin/env bash
# A fatal message that ends the program while it records (a theme picture
# that went missing, here the about dialog's logo): the recording is
# finished before the program ends, so the movie decodes cleanly to that
# moment and the process ends normally (status 0) instead of crashing on
# freed writer state.
source "$(dirname "$0")/lib.sh"
make_workdir

start_app
wait_tray_icon
record_screen_via_menu
started=$(date +%s.%N)
sleep 3
rm -f "$WORK/Themes/default/logo128."*
open_tray_menu 1
choose_menu_item "$(menu_row Help recording)"   # while recording "Pause Record" is selectable too
xdotool key --delay 100 Right Down Return   # Help > About
wait_message_box 10 "about the missing logo"
ended=$(date +%s.%N)
grep -q 'logo128-logo128:skin lost' "$WORK/app.log" || fail "the message does not name the picture"
dismiss_message_box
wait_app_exit 10 || fail "the program did not end after the message"
[ "$APP_STATUS" -eq 0 ] || fail "exit status $APP_STATUS, expected 0"

movie=$(the_movie)
assert_playable "$movie"
elapsed=$(awk -v a="$started" -v b="$ended" 'BEGIN { printf "%.2f", b - a }')
v=$(video_seconds "$movie" 25)
note "fatal message after ${elapsed}s of recording: video ${v}s"
awk -v v="$v" -v e="$elapsed" 'BEGIN { exit !(v >= e - 1.0) }' || fail "only ${v}s of ${elapsed}s were kept"
note "ok"
