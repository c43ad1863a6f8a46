#!/usr/bin/env bash
# Record Screen on Wayland (screen cast through the portal and PipeWire):
# with moving content on the screen and a spoken phrase playing into the
# sound server, about 4 s of recording give a playable movie whose video
# lasts about as long as the recording, whose sound is not silent, and whose
# frames show the screen's colours where they are.
source "$(dirname "$0")/lib.sh"
make_workdir
as_session espeak-ng -w "$WORK/speech.wav" "The quick brown fox jumps over the lazy dog. One two three four five." \
  || fail "espeak-ng could not make the test phrase"
start_content "$SCREEN_W" "$SCREEN_H"
start_watcher
start_app
wait_tray_item

record_screen_via_menu
started=$(date +%s.%N)
( for i in 1 2 3; do as_session paplay "$WORK/speech.wav"; done ) &
player=$!
ON_CLEANUP="kill $player 2>/dev/null"
sleep 4
stop_recording_and_wait
stopped=$(date +%s.%N)
kill "$player" 2>/dev/null; wait "$player" 2>/dev/null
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

# Frames from the middle: the right half is green, the left half red or blue
# (it switches every 100 ms), wherever the frame size puts them.
for at in 1.5 2.5; do
  ffmpeg -v error -ss "$at" -i "$movie" -frames:v 1 -y "$WORK/frame.png" || fail "cannot extract a frame at ${at}s"
  read -r fw fh < <(identify -format '%w %h\n' "$WORK/frame.png")
  box=$((fw / 8))x$((fh / 8))
  right=$(colour_of "$WORK/frame.png" "$box+$((fw * 3 / 4 - fw / 16))+$((fh / 2 - fh / 16))")
  left=$(colour_of "$WORK/frame.png" "$box+$((fw / 4 - fw / 16))+$((fh / 2 - fh / 16))")
  note "frame at ${at}s (${fw}x${fh}): left $left, right $right"
  colour_near "$right" "$GREEN" 30 || fail "the right half of the frame is $right, not green ($GREEN)"
  colour_near "$left" "$RED" 30 || colour_near "$left" "$BLUE" 30 ||
    fail "the left half of the frame is $left, neither red ($RED) nor blue ($BLUE)"
done

quit_via_menu || fail "the program did not end after Quit"
note "ok"
