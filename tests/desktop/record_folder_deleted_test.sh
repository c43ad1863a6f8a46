#!/usr/bin/env bash
# The movie folder is deleted in the middle of a take: the user is told at
# once (a desktop notification), the folder and the movie are made again with
# all that was recorded, the take goes on in it, and the stop leaves one
# movie as long as the whole take.
source "$(dirname "$0")/lib.sh"
make_workdir

watch_notifications
start_app
wait_tray_icon
record_screen_via_menu
started=$(date +%s.%N)
sleep 3
[ "$(movie_count)" -eq 1 ] || fail "no movie is being written"
rm -rf "$MOVIE_DIR"
note "movie folder deleted"
wait_notification 5 "was deleted while recording" || fail "the user was not told that the folder went"
note "notified: $(grep -m1 -o 'The movie folder [^"]*' "$WORK/notifications.log")"
sleep 2
stop_recording_and_wait "$START_DIALOG"
stopped=$(date +%s.%N)
finish_stop_dialog

movie=$(the_movie)
assert_playable "$movie"
wall=$(awk -v a="$started" -v b="$stopped" 'BEGIN { printf "%.2f", b - a }')
v=$(video_seconds "$movie" 25)
note "recorded for about ${wall}s: video ${v}s"
near "$v" "$wall" 1.5 || fail "video lasts ${v}s for a ${wall}s take: the first part was lost"

quit_via_menu
wait_app_exit 15 || fail "the program did not end after Quit"
note "ok"
