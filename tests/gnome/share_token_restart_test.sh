#!/usr/bin/env bash
# GNOME's "Screen Share" answer with "Remember this selection" holds across
# a crash: the program keeps the desktop's restore token as soon as it gets
# it, so that after being killed mid-recording (the movie so far stays
# playable) and started again with the same HOME, Record Screen starts at
# once without GNOME's dialog, and records a playable movie.
source "$(dirname "$0")/lib.sh"
make_workdir
start_content
start_app
wait_tray_item

tray_click "Record Screen"
press_start "Record Screen"
wait_share_dialog 10
answer_share_dialog
wait_for 10 no_app_window || fail "the start dialog stayed open after the screen was chosen"
sleep 2
kill -KILL "$APP_PID"
wait "$APP_PID" 2>/dev/null
APP_PID=""
first=$(the_movie)
note "movie of the killed program: $first"
assert_playable "$first"
mv "$first" "$WORK/first.mp4"

start_app
wait_tray_item
tray_click "Record Screen"
press_start "Record Screen"
# GNOME answers a restored session in well under a second; its dialog,
# when it asks, shows within one.
asked=$SECONDS
while ((SECONDS - asked < 3)); do
  share_dialog >/dev/null && fail "GNOME asked for the screen again: the remembered choice was not used"
  sleep 0.1
done
wait_for 5 no_app_window || fail "the start dialog stayed open"
sleep 2
stop_recording
second=$(the_movie)
note "movie after the restart: $second"
assert_playable "$second"
quit_via_menu || fail "the program did not end after Quit"
note "ok"
