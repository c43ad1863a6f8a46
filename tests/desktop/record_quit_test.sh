#!/usr/bin/env bash
# "Quit" while a recording runs finishes the movie: the file decodes cleanly
# and has both streams; no stop dialog is needed for that.
source "$(dirname "$0")/lib.sh"
make_workdir

start_app
wait_tray_icon
record_screen_via_menu
sleep 3
quit_via_menu "$ROW_QUIT_WHILE_RECORDING"
wait_app_exit 15 || fail "the program did not end after Quit"
[ "$APP_STATUS" -eq 0 ] || fail "exit status $APP_STATUS after Quit during a recording"

movie=$(the_movie)
assert_playable "$movie"
[ "$(stream_count "$movie" a)" -eq 1 ] || fail "no audio stream"
v=$(video_seconds "$movie" 25)
note "video ${v}s"
awk -v v="$v" 'BEGIN { exit !(v > 1.5) }' || fail "the movie is too short (${v}s)"
note "ok"
