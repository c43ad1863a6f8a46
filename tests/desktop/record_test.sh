#!/usr/bin/env bash
# End to end: "Record Screen" from the tray menu with a spoken phrase playing
# into the sound server, "Stop Record" about 5 s later. The movie is in the
# movie folder under its name; video and sound last about as long as the
# recording and within one frame of each other; the sound is not silent; the
# frames show the screen.
source "$(dirname "$0")/lib.sh"
make_workdir

espeak-ng -w "$WORK/speech.wav" "The quick brown fox jumps over the lazy dog. One two three four five." \
  || fail "espeak-ng could not make the test phrase"
xsetroot -solid '#2080c0'

start_app
wait_tray_icon
record_screen_via_menu
started=$(date +%s.%N)
( for i in 1 2 3; do paplay "$WORK/speech.wav"; done ) &
player=$!
sleep 5
stop_recording_and_wait
stopped=$(date +%s.%N)
kill "$player" 2>/dev/null; wait "$player" 2>/dev/null
sleep 1

movie=$(the_movie)
note "movie: $movie"
case "$(basename "$movie")" in
  Movie\ [0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9]\ [0-9][0-9][0-9][0-9][0-9][0-9].mp4) ;;  # MP4: the new user's profile
  *) fail "unexpected movie name $(basename "$movie")" ;;
esac
[ "$(stream_count "$movie" v)" -eq 1 ] || fail "no video stream"
[ "$(stream_count "$movie" a)" -eq 1 ] || fail "no audio stream"
assert_playable "$movie"

wall=$(awk -v a="$started" -v b="$stopped" 'BEGIN { printf "%.2f", b - a }')
v=$(video_seconds "$movie" 25)
a=$(audio_seconds "$movie")
rms=$(audio_rms_db "$movie")
note "recorded for about ${wall}s: video ${v}s, audio ${a}s, RMS ${rms} dB"
near "$v" "$wall" 1.5 || fail "video lasts ${v}s for a ${wall}s recording"
near "$v" "$a" 0.08 || fail "video ${v}s and audio ${a}s differ by more than a frame"
awk -v r="$rms" 'BEGIN { exit !(r != "-inf" && r > -45) }' || fail "the sound is silent (RMS $rms dB)"

# A frame from the middle shows the desktop's colour (the root window).
ffmpeg -v error -ss 2 -i "$movie" -frames:v 1 "$WORK/frame.png" || fail "cannot extract a frame"
read -r r g b < <(colour_of "$WORK/frame.png" 200x150+220+165)
note "frame centre colour: $r $g $b (desktop #2080c0 = 32 128 192)"
near "$r" 32 24 && near "$g" 128 24 && near "$b" 192 24 || fail "the frame does not show the screen"

quit_via_menu
wait_app_exit 15 || fail "the program did not end after Quit"
note "ok"
