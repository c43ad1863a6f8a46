#!/usr/bin/env bash
# Record Screen on Wayland (screen cast through the portal and PipeWire):
# with moving content on the screen and a spoken phrase playing into the
# sound server, about 4 s of recording give a playable movie whose video
# lasts about as long as the recording, whose sound is not silent, and whose
# frames show the screen's colours where they are.
source "$(dirname "$0")/lib.sh"
make_workdir
make_speech
start_content "$SCREEN_W" "$SCREEN_H"
start_watcher
start_app
wait_tray_item

record_screen_via_menu
started=$(date +%s.%N)
start_speech 3
sleep 4
stop_recording_and_wait
stopped=$(date +%s.%N)
stop_speech
keys -k Escape
sleep 1

movie=$(the_movie)
note "movie: $movie"
[ "$(stream_count "$movie" v)" -eq 1 ] || fail "no video stream"
[ "$(stream_count "$movie" a)" -eq 1 ] || fail "no audio stream"
assert_playable "$movie"
wall=$(awk -v a="$started" -v b="$stopped" 'BEGIN { printf "%.2f", b - a }')
v=$(video_seconds "$movie")
a=$(audio_seconds "$movie")
rms=$(audio_rms_db "$movie")
note "recorded for about ${wall}s: video ${v}s at $(video_rate "$movie") fps, audio ${a}s, RMS ${rms} dB"
near "$v" "$wall" 1.5 || fail "video lasts ${v}s for a ${wall}s recording"
near "$v" "$a" 0.2 || fail "video ${v}s and audio ${a}s differ"
awk -v r="$rms" 'BEGIN { exit !(r != "-inf" && r > -45) }' || fail "the sound is silent (RMS $rms dB)"

# Frames from the middle, wherever the frame size puts the halves.
for at in 1.5 2.5; do assert_content_halves "$movie" "$at"; done

quit_via_menu || fail "the program did not end after Quit"
note "ok"
