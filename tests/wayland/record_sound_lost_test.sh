#!/usr/bin/env bash
# The sound server (pipewire-pulse) dies in the middle of a recording on
# Wayland: the user is told at once by a desktop notification, the recording
# goes on without sound, and the movie is finished with video and sound as
# long as each other, the speech before the loss kept.
source "$(dirname "$0")/own_desktop.sh" lumivex-wl-sound
source "$(dirname "$0")/lib.sh"
make_workdir
make_speech
start_content "$SCREEN_W" "$SCREEN_H"
start_watcher
watch_notifications
start_app
wait_tray_item

record_screen_via_menu
started=$(date +%s.%N)
start_speech 4
sleep 3
pkill -u "$LV_WL_USER" -x pipewire-pulse || fail "no pipewire-pulse of the test's desktop to kill"
note "sound server killed"
wait_notification 6 "The sound input stopped" || fail "the user was not told that the sound stopped"
sleep 2
stop_recording_and_wait
stopped=$(date +%s.%N)
stop_speech

movie=$(the_movie)
assert_playable "$movie"
[ "$(stream_count "$movie" a)" -eq 1 ] || fail "the audio stream is missing"
wall=$(awk -v a="$started" -v b="$stopped" 'BEGIN { printf "%.2f", b - a }')
v=$(video_seconds "$movie")
a=$(audio_seconds "$movie")
before=$(audio_rms_db "$movie" 0.5 2)
note "recorded for about ${wall}s: video ${v}s, audio ${a}s; sound before the loss ${before} dB"
near "$v" "$wall" 1.5 || fail "video lasts ${v}s for a ${wall}s recording: the recording did not go on"
near "$v" "$a" 0.2 || fail "video ${v}s and audio ${a}s drifted apart"
awk -v r="$before" 'BEGIN { exit !(r != "-inf" && r > -45) }' || fail "the sound before the loss is silent (RMS $before dB)"

quit_via_menu || fail "the program did not end after Quit"
note "ok"
