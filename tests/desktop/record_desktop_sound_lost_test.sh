#!/usr/bin/env bash
# "Microphone and desktop": the sound server ends the desktop's stream in
# the middle of the take (a sink that goes away only moves its streams to
# another, so the stream is killed outright). The user is
# told at once by a desktop notification; the microphone goes on pacing the
# movie and is still heard after the cut, and sound and picture keep the
# same length.
source "$(dirname "$0")/lib.sh"
make_workdir

mic_module=$(pactl load-module module-null-sink sink_name=lvmicrophone rate=44100 channels=2) ||
  fail "could not add a microphone sink"
previous_source=$(pactl get-default-source)
on_cleanup "pactl set-default-source '$previous_source'; pactl unload-module $mic_module"
pactl set-default-source lvmicrophone.monitor || fail "could not make the microphone the default input"
espeak-ng -w "$WORK/phrase.wav" "The quick brown fox jumps over the lazy dog. One two three four five." \
  || fail "espeak-ng could not make the test phrase"
sox "$WORK/phrase.wav" "$WORK/speech.wav" repeat 5 || fail "sox could not repeat the phrase"

# The index of the program's desktop stream ("Desktop sound") at the server.
desktop_stream() {
  pactl list source-outputs | awk '/^Source Output #/ { n = substr($3, 2) }
    /media.name = "Desktop sound"/ { print n; exit }'
}
desktop_stream_open() { [ -n "$(desktop_stream)" ]; }

write_preferences AudioSource "Microphone and desktop"
watch_notifications
start_app
wait_tray_icon
paplay --latency-msec=80 --device=lvmicrophone "$WORK/speech.wav" &
speech=$!
on_cleanup "kill $speech 2>/dev/null"
record_screen_via_menu
wait_for 10 desktop_stream_open || fail "the desktop sound is not being recorded"
sleep 2
cut_at=$(date +%s.%N)
pacmd kill-source-output "$(desktop_stream)" || fail "could not end the desktop stream"
wait_notification 3 "The desktop sound stopped" || fail "the user was not told that the desktop sound stopped"
note "told after $(awk -v a="$cut_at" -v b="$(date +%s.%N)" 'BEGIN { printf "%.2f", b - a }')s: $(grep -m1 -o 'The desktop sound stopped[^"]*' "$WORK/notifications.log")"
sleep 3
stop_recording_and_wait
finish_stop_dialog
quit_via_menu
wait_app_exit 15 || fail "the program did not end after Quit"

movie=$(the_movie)
assert_playable "$movie"
v=$(video_seconds "$movie" 25)
a=$(audio_seconds "$movie")
after=$(awk -v v="$v" 'BEGIN { printf "%.2f", v - 2.5 }')
rms_after=$(audio_rms_db "$movie" "$after" 2)
note "video ${v}s, audio ${a}s; the last seconds at ${rms_after} dB"
near "$v" "$a" 0.08 || fail "video ${v}s and audio ${a}s differ by more than a frame"
awk -v r="$rms_after" 'BEGIN { exit !(r != "-inf" && r > -45) }' ||
  fail "the microphone is not heard after the cut (RMS $rms_after dB)"
note "ok"
