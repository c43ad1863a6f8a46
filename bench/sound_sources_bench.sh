#!/usr/bin/env bash
# A long take (10 minutes unless told) with the microphone and the desktop's
# sound mixed, in the headless desktop: a 1 kHz tone plays to the speakers,
# speech into the microphone (a null sink of its own whose monitor is the
# default input). Prints the drift corrector's figures and the movie's
# video and sound lengths with their difference (the goal: at most 40 ms).
# Usage: bench/sound_sources_bench.sh [build-dir] [seconds]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
seconds=${2:-600}
flock /tmp/lumivex-apt.lock scripts/install-deps --with-tests
cmake --build "$build" -j2 --target sound_sources_bench selection_owner >/dev/null

source scripts/headless-desktop.sh
tone="" speech=""
scratch=$(mktemp -d /tmp/lumivex-bench.XXXXXX)
trap '[ -n "$tone" ] && kill $tone 2>/dev/null; [ -n "$speech" ] && kill $speech 2>/dev/null; stop_desktop; rm -rf "$scratch"' EXIT
start_desktop "$build/tests/desktop" >/dev/null
mkdir -p "$scratch/home"
export HOME="$scratch/home"

pactl load-module module-null-sink sink_name=lvmicrophone rate=44100 channels=2 >/dev/null
pactl set-default-source lvmicrophone.monitor
length=$((seconds + 30))
sox -n -r 44100 -c 2 "$scratch/tone.wav" synth "$length" sine 1000 vol 0.25
espeak-ng -w "$scratch/phrase.wav" "The quick brown fox jumps over the lazy dog. One two three four five."
sox "$scratch/phrase.wav" "$scratch/speech.wav" repeat $((length / 4))
paplay "$scratch/tone.wav" & tone=$!
paplay --latency-msec=80 --device=lvmicrophone "$scratch/speech.wav" & speech=$!
sleep 1

echo "== microphone and desktop sound, ${seconds}s =="
out=$(cd "$scratch" && "$build/bench/sound_sources_bench" "$seconds")
echo "$out" | head -n -1
movie="$scratch/$(echo "$out" | sed -n "s/^movie=//p")"
frames=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 "$movie")
samples=$(ffmpeg -v info -nostats -i "$movie" -map 0:a:0 -af astats=measure_perchannel=none -f null - 2>&1 |
  awk '/Number of samples:/ { n = $NF } END { print n + 0 }')
delays=$(echo "$out" | sed -n 's/.*desktop_delay_ms=//p')
awk -v f="$frames" -v s="$samples" -v delays="$delays" 'BEGIN {
  v = f / 25; a = s / 44100; d = (a - v) * 1000
  split(delays, q, /\.\./)
  printf "video %.3f s, audio %.3f s: the sound track is %.1f ms longer than the picture\n", v, a, d
  printf "desktop sound behind the microphone: %.1f ms after 10 s, %.1f ms at the end: it drifted %.1f ms from the picture (goal: at most 40 ms)\n", q[1], q[2], q[2] - q[1]
}'
