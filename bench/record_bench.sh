#!/usr/bin/env bash
# Records 20 s of a 1920x1080 headless screen with moving content twice per
# profile: with our engine and with ffmpeg's own X11 capture plus the same
# sound source, same codec, size and bit rate. Prints, for each, CPU seconds
# per recorded second, peak memory, frames written, distinct pictures per
# second, lost audio buffers, the video/audio duration gap, and our/ffmpeg.
# Usage: bench/record_bench.sh [build-dir] [seconds]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
seconds=${2:-20}
cmake --build "$build" -j2 --target record_bench moving_content selection_owner >/dev/null

source scripts/headless-desktop.sh
trap stop_desktop EXIT
start_desktop "$build/tests/desktop" >/dev/null
"$build/bench/moving_content" &
mover=$!
trap 'kill $mover 2>/dev/null; stop_desktop' EXIT
sleep 1
scratch=$(mktemp -d /tmp/lumivex-bench.XXXXXX)
export HOME="$scratch/home"
mkdir -p "$HOME"

frames() { ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 "$1"; }
distinct() { ffmpeg -nostats -i "$1" -map 0:v:0 -vf mpdecimate -f null - 2>&1 | awk -F'frame=' '/frame=/ { split($2, a, " "); n = a[1] } END { print n + 0 }'; }
# Sound: the stream duration the container states (encoder priming and the
# padding of the last audio frame are not sound the user recorded). Video:
# the frames the container holds at 1/25 s each (MP4 states its video a
# B-frame delay shorter than the pictures it holds).
audio_s() { ffprobe -v error -select_streams a:0 -show_entries stream=duration -of csv=p=0 "$1"; }
video_s() {
  ffprobe -v error -select_streams v:0 -show_entries stream=nb_frames -of csv=p=0 "$1" |
    awk '{ printf "%.3f", $1 / 25 }'
}
field() { sed -n "s/.*$1=\([^ ]*\).*/\1/p" <<<"$2" | tail -1; }

report() {  # report <label> <file> <summary line>
  local f n d a v
  f=$2
  n=$(frames "$f"); d=$(distinct "$f"); a=$(audio_s "$f"); v=$(video_s "$f")
  printf '%-8s %9.3f %10d %8d %12.1f %6s %9.0f\n' "$1" \
    "$(awk -v c="$(field cpu "$3")" -v s="$seconds" 'BEGIN { print c / s }')" \
    "$(( $(field maxrss_kb "$3") / 1024 ))" "$n" \
    "$(awk -v d="$d" -v v="$v" 'BEGIN { print (v > 0 ? d / v : 0) }')" \
    "$(field lost "$3" | sed 's/^-1$/n\/a/')" \
    "$(awk -v v="$v" -v a="$a" 'BEGIN { d = (v - a) * 1000; print d < 0 ? -d : d }')"
  eval "cpu_$1=$(field cpu "$3")"
}

run_profile() {  # run_profile <ext> <bitrate> <ffmpeg codec args...>
  local ext=$1 rate=$2; shift 2
  echo
  echo "== $ext, 1920x1080, $rate b/s, ${seconds}s =="
  printf '%-8s %9s %10s %8s %12s %6s %9s\n' who cpu_s/s peak_MiB frames distinct/s lost av_gap_ms
  local ours theirs
  ours=$(cd "$scratch" && "$build/bench/record_bench" ours "$seconds" "$ext" 1920x1080 "$rate" 2>"$scratch/ours.log")
  report ours "$scratch/$(basename "$(sed -n 's/^movie=//p' <<<"$ours")")" "$ours"
  theirs=$("$build/bench/record_bench" run ffmpeg -nostdin -v error -y \
    -thread_queue_size 512 -f x11grab -framerate 25 -video_size 1920x1080 -i "$DISPLAY" \
    -thread_queue_size 512 -f pulse -i default -t "$seconds" \
    "$@" -b:v "$rate" -pix_fmt yuv420p -ar 44100 -ac 2 -b:a 64000 "$scratch/ffmpeg.$ext")
  report ffmpeg "$scratch/ffmpeg.$ext" "$theirs"
  awk -v a="$cpu_ours" -v b="$cpu_ffmpeg" 'BEGIN { printf "ratio ours/ffmpeg (cpu): %.2f\n", a / b }'
}

run_profile avi 8000000 -c:v mpeg4 -g 12 -c:a libmp3lame
run_profile mp4 4000000 -c:v libx264 -preset veryfast -g 12 -c:a aac
rm -rf "$scratch"
