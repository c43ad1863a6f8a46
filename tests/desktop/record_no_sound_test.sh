#!/usr/bin/env bash
# Without a sound server the user is told once, and the recording goes on
# video only, clocked by a steady timer: the movie lasts as long as the
# recording.
source "$(dirname "$0")/lib.sh"
make_workdir

# This program alone sees no sound server.
export PULSE_SERVER="unix:$WORK/no-such-server"
start_app
wait_tray_icon
record_screen_via_menu
started=$(date +%s.%N)

# The message box about the missing sound ("Message").
wait_message_box 10 "about the missing audio input"
dismiss_message_box
sleep 4
stop_recording_and_wait
stopped=$(date +%s.%N)
finish_stop_dialog

movie=$(the_movie)
assert_playable "$movie"
[ "$(stream_count "$movie" a)" -eq 0 ] || fail "an audio stream was written without a sound server"
wall=$(awk -v a="$started" -v b="$stopped" 'BEGIN { printf "%.2f", b - a }')
v=$(video_seconds "$movie" 25)
note "recorded for about ${wall}s: video ${v}s"
near "$v" "$wall" 1.5 || fail "video lasts ${v}s for a ${wall}s recording"

quit_via_menu
wait_app_exit 15 || fail "the program did not end after Quit"
note "ok"
