#!/usr/bin/env bash
# Record Screen under Wine, from the command line (--record-screen, Start,
# about 5 s, --stop, Finish), of moving content with a 1 kHz tone playing
# into the default output, whose monitor is the default input: the movie in
# the movie folder has a picture as long as the take (within 0.75 s) that
# changes from frame to frame, and sound that is not silent. A sound device
# that begins late (WMME under Wine: up to two seconds) costs the take no
# picture. The grabs are GDI's (Wine has no desktop duplication), and the
# sound comes through the audio client (WASAPI, which Wine has over
# PulseAudio): the log says both.
source "$(dirname "$0")/lib.sh"
make_workdir

install_silently
mark_log
play_tone
moving_content 40 0 200 640 400
start_program "$INSTALL_DIR"
wait_tray_icon

send_command "$INSTALL_DIR" --record-screen
wait_window 20 "Record Screen" || fail "--record-screen opened no start dialog"
press_start
started=$(date +%s.%N)
sleep 5
# The second talvane.exe that hands --stop over takes a while to start: the
# take ends between the command's start and its end.
before_stop=$(date +%s.%N)
send_command "$INSTALL_DIR" --stop
stopped=$(date +%s.%N)
finish_stop_dialog

movie=$(the_movie)
note "movie: $(basename "$movie")"
[ "$(stream_count "$movie" v)" -eq 1 ] || fail "no video stream in $movie"
[ "$(stream_count "$movie" a)" -eq 1 ] || fail "no sound stream in $movie"
assert_playable "$movie"
wall=$(awk -v a="$started" -v b="$stopped" 'BEGIN { printf "%.2f", b - a }')
least=$(awk -v a="$started" -v b="$before_stop" 'BEGIN { printf "%.2f", b - a }')
v=$(video_seconds "$movie")
a=$(audio_seconds "$movie")
rms=$(audio_rms_db "$movie")
# Different pictures among the frames of the moving part of the screen.
frames=$(video_frames "$movie")
distinct=$(ffmpeg -v error -i "$movie" -map 0:v:0 -f framemd5 - | awk -F, '!/^#/ { print $NF }' | sort -u | wc -l)
note "take of ${least}-${wall}s: video ${v}s ($frames frames, $distinct different), sound ${a}s at RMS $rms dB"
awk -v v="$v" -v lo="$least" -v hi="$wall" 'BEGIN { exit !(v >= lo - 0.75 && v <= hi + 0.75) }' ||
  fail "the picture lasts ${v}s for a take of ${least}-${wall}s"
awk -v r="$rms" 'BEGIN { exit !(r != "-inf" && r > -45) }' || fail "the sound is silent (RMS $rms dB)"
[ $((distinct * 2)) -ge "$frames" ] || fail "only $distinct of $frames frames differ: the picture stands still"

grabs=$(tail -n +$((LOG_MARK + 1)) "$PROGRAM_LOG" | tr -d '\r' | grep -a 'Screen grabs: ' || true)
note "${grabs:-the log says nothing of the grabs}"
grep -q 'Screen grabs: GDI (no desktop duplication: Wine has none)' <<<"$grabs" ||
  fail "the log does not say how the screen was grabbed"
microphone=$(tail -n +$((LOG_MARK + 1)) "$PROGRAM_LOG" | tr -d '\r' | grep -a 'The microphone: ' || true)
note "${microphone:-the log says nothing of the microphone}"
[ -n "$microphone" ] || fail "the sound did not come through the audio client"

stop_program
note "ok"
