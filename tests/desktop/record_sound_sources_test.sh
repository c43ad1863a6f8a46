#!/usr/bin/env bash
# What a recording hears, for each "AudioSource": a 1 kHz tone plays to the
# speakers (the default output) and speech into the microphone (the default
# input, here the monitor of a second null sink of this test's own).
# "Desktop" keeps the tone and not the speech, "Microphone" the speech and
# not the tone, "Microphone and desktop" both; "None" writes a movie without
# sound that lasts as long as the take. Each source is told apart by the
# sound's level in two bands: a narrow one around 1 kHz, and below 400 Hz
# (the voice of the speech, far from the tone).
# A microphone chosen by name ("AudioDevice") is heard instead of the
# default input: a second input of the sound system, whose tone is kept and
# the default input's speech is not.
source "$(dirname "$0")/lib.sh"
make_workdir

# The microphone: a sink of its own whose monitor is the default input for
# the time of this test. What plays into it asks for a short latency: an
# idle null sink would otherwise render, and so deliver, in 2 s blocks.
mic_module=$(pactl load-module module-null-sink sink_name=lvmicrophone rate=44100 channels=2) ||
  fail "could not add a microphone sink"
previous_source=$(pactl get-default-source)
on_cleanup "pactl set-default-source '$previous_source'; pactl unload-module $mic_module"
pactl set-default-source lvmicrophone.monitor || fail "could not make the microphone the default input"

# Each longer than a take.
sox -n -r 44100 -c 2 "$WORK/tone.wav" synth 20 sine 1000 vol 0.25 || fail "sox could not make the tone"
espeak-ng -w "$WORK/phrase.wav" "The quick brown fox jumps over the lazy dog. One two three four five." \
  || fail "espeak-ng could not make the test phrase"
sox "$WORK/phrase.wav" "$WORK/speech.wav" repeat 5 || fail "sox could not repeat the phrase"

# band_db <movie> <filters>: the RMS level in dB of the sound through the filters.
band_db() {
  ffmpeg -v info -nostats -i "$1" -map 0:a:0 -af "$2,astats=measure_perchannel=none" -f null - 2>&1 |
    awk '/RMS level dB:/ { v = $NF } END { print (v == "" || v == "-inf") ? -200 : v }'
}
tone_band='bandpass=f=1000:width_type=h:w=40,bandpass=f=1000:width_type=h:w=40'
speech_band='lowpass=f=400,lowpass=f=400,lowpass=f=400,lowpass=f=400,lowpass=f=400,lowpass=f=400'
# The tone alone gives about -15 dB in its band, the speech there about
# -42 dB (its harmonics pass by); the speech gives about -32 dB in its band,
# the tone there about -66 to -70 dB.
above() { awk -v v="$1" -v t="$2" 'BEGIN { exit !(v > t) }'; }
tone_heard() { above "$1" -25; }
tone_missing() { ! above "$1" -32; }
speech_heard() { above "$1" -45; }
speech_missing() { ! above "$1" -50; }

# take <AudioSource> [<name> <more preferences...>]: one recording of about
# 5 s with both sounds playing (the tone into TONE_SINK when set); the movie
# becomes $WORK/<name>.mp4, the take's length ${WALL}.
take() {
  local name=${2:-$1}
  write_preferences AudioSource "$1" "${@:3}"
  start_app
  wait_tray_icon
  paplay ${TONE_SINK:+--device=$TONE_SINK} "$WORK/tone.wav" &
  local tone=$!
  paplay --latency-msec=80 --device=lvmicrophone "$WORK/speech.wav" &
  local speech=$!
  sleep 0.5
  record_screen_via_menu
  local started stopped
  started=$(date +%s.%N)
  sleep 5
  stop_recording_and_wait
  stopped=$(date +%s.%N)
  finish_stop_dialog
  kill "$tone" "$speech" 2>/dev/null; wait "$tone" "$speech" 2>/dev/null
  quit_via_menu
  wait_app_exit 15 || fail "the program did not end after Quit"
  WALL=$(awk -v a="$started" -v b="$stopped" 'BEGIN { printf "%.2f", b - a }')
  TAKE="$WORK/$name.mp4"
  mv "$(the_movie)" "$TAKE"
  assert_playable "$TAKE"
}

for source in "Desktop" "Microphone" "Microphone and desktop"; do
  take "$source"
  [ "$(stream_count "$TAKE" a)" -eq 1 ] || fail "$source: no audio stream"
  tone=$(band_db "$TAKE" "$tone_band")
  speech=$(band_db "$TAKE" "$speech_band")
  v=$(video_seconds "$TAKE" 25)
  a=$(audio_seconds "$TAKE")
  note "$source: tone band ${tone} dB, speech band ${speech} dB; video ${v}s, audio ${a}s for ${WALL}s"
  near "$v" "$a" 0.08 || fail "$source: video ${v}s and audio ${a}s differ by more than a frame"
  near "$v" "$WALL" 1.5 || fail "$source: video lasts ${v}s for a ${WALL}s take"
  case "$source" in
    Desktop) tone_heard "$tone" && speech_missing "$speech" || fail "$source: not the tone alone" ;;
    Microphone) speech_heard "$speech" && tone_missing "$tone" || fail "$source: not the speech alone" ;;
    *) tone_heard "$tone" && speech_heard "$speech" || fail "$source: not both sounds" ;;
  esac
done

# A second input, named in the sound library's configuration as a
# program's user would find it in the list of microphones.
second_module=$(pactl load-module module-null-sink sink_name=lvsecond rate=44100 channels=2) ||
  fail "could not add a second microphone"
on_cleanup "pactl unload-module $second_module"
printf 'pcm.lvsecond {\n  type pulse\n  device lvsecond.monitor\n}\n' >"$HOME/.asoundrc"
TONE_SINK=lvsecond take "Microphone" named AudioDevice lvsecond
tone=$(band_db "$TAKE" "$tone_band")
speech=$(band_db "$TAKE" "$speech_band")
note "Microphone \"lvsecond\": tone band ${tone} dB, speech band ${speech} dB"
tone_heard "$tone" && speech_missing "$speech" ||
  fail "the microphone named lvsecond was not the one recorded"
rm -f "$HOME/.asoundrc"

take "None"
[ "$(stream_count "$TAKE" a)" -eq 0 ] || fail "None: the movie has an audio stream"
v=$(video_seconds "$TAKE" 25)
note "None: video ${v}s for ${WALL}s"
near "$v" "$WALL" 1.5 || fail "None: video lasts ${v}s for a ${WALL}s take"
note "ok"
