#!/usr/bin/env bash
# Trim in the stop dialog: a take of about 6 s with a phrase playing, cut by
# 1 s at each end the exact way ("Cut the first 1 s and the last 1 s",
# Exact, Trim), lasts 2 s less, within a picture, with its sound as long as
# its pictures and not silent; the dialog's duration follows.
source "$(dirname "$0")/lib.sh"
make_workdir

espeak-ng -w "$WORK/speech.wav" "One two three four five six seven eight nine ten." ||
  fail "espeak-ng could not make the test phrase"
xsetroot -solid '#2080c0'
start_app
wait_tray_icon
sleep 1.5  # the start-up pass has closed
record_screen_via_menu
( for i in 1 2 3; do paplay "$WORK/speech.wav"; done ) &
player=$!
sleep 6
stop_recording_and_wait
kill "$player" 2>/dev/null
wait "$player" 2>/dev/null
movie=$(the_movie)
frames=$(video_frames "$movie")
note "the take: $frames frames, sound $(audio_seconds "$movie") s"

# From the focused Finish: Preview, then the first cut's field (the trim's
# controls come before the buttons), the last cut's, Exact and Trim.
xdotool key --delay 80 Tab Tab ctrl+a 1 Tab ctrl+a 1 Tab space Tab space
trimmed() { [ "$(video_frames "$movie")" -lt $((frames - 25)) ]; }
wait_for 30 trimmed || fail "the movie was not trimmed"
sleep 1  # the dialog shows the outcome
left=$(video_frames "$movie")
v=$(video_seconds "$movie" 25)
a=$(audio_seconds "$movie")
rms=$(audio_rms_db "$movie")
note "trimmed: $left frames (${v}s), sound ${a}s, RMS $rms dB"
near "$left" $((frames - 50)) 1 || fail "$left frames left of $frames, not 2 s (50 pictures) fewer"
near "$v" "$a" 0.05 || fail "pictures ${v}s and sound ${a}s are not in step"
awk -v r="$rms" 'BEGIN { exit !(r != "-inf" && r > -45) }' || fail "the trimmed sound is silent ($rms dB)"
assert_playable "$movie"
frame_geometry "$DIALOG"
import -window root "$WORK/stop.png"
shown=$(text_in "$WORK/stop.png" "${FW}x$FH+$FX+$FY")
grep -q 'Cut 1 s off the start and 1 s off the end' <<<"$shown" ||
  fail "the dialog does not say what was cut: $(tr '\n' '|' <<<"$shown")"
expected=$(printf '00:00:%02d' "${v%.*}")
grep -q "Duration: *$expected" <<<"$shown" || fail "the dialog's duration is not $expected: $(grep -i duration <<<"$shown")"
[ -z "$(find "$MOVIE_DIR" -name '.*trim-*')" ] || fail "the trim left its copy behind"

finish_stop_dialog
quit_via_menu
wait_app_exit 15 || fail "the program did not end after Quit"
note "ok"
