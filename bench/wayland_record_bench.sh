#!/usr/bin/env bash
# Records the headless Wayland desktop (scripts/wayland-desktop.sh) at
# 1920x1080 and 25 fps, with a window whose picture changes every 20 ms
# (bench/counter_content.c; CONTENT_SIZE, default 640x360, at the top left
# corner: a larger one makes the software-rendering desktop itself too slow
# to change the screen 25 times a second), with our engine (through the ScreenCast
# portal and PipeWire) and with wf-recorder (the compositor's own screen
# copy), one after the other, each run; same codec, rate and sound source.
# Prints, per recording: CPU seconds per recorded second, frames, distinct
# pictures per second of video (each frame's counter read back,
# bench/count_pictures.py), frames that repeat the one before in the file,
# and for ours the repeats the engine counted.
# wf-recorder's codec settings differ a little (CRF 23 instead of 4 Mb/s);
# its cost is the order of magnitude to compare with.
# Usage: bench/wayland_record_bench.sh [build-dir] [seconds] [runs]
#   LUMIVEX_BENCH_BASELINE=<another record_bench>: records with it too (an
#   older build of ours), in the same runs.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
seconds=${2:-20}
runs=${3:-1}
fps=25
read -r content_w content_h <<<"$(tr x ' ' <<<"${CONTENT_SIZE:-640x360}")"
cmake --build "$build" -j2 --target record_bench counter_content >/dev/null

export LUMIVEX_WAYLAND_SIZE=1920x1080
source scripts/wayland-desktop.sh
scratch=$(mktemp -d /tmp/lumivex-wl-bench.XXXXXX)
# The content window ends with the desktop.
trap 'stop_wayland_desktop; rm -rf "$scratch"' EXIT
start_wayland_desktop "${LUMIVEX_WAYLAND_CACHE:-/var/cache/lumivex-wayland}" >/dev/null ||
  { wayland_desktop_logs >&2; exit 1; }

# The desktop's user may not read the build folder: everything it runs is
# copied into a folder of its own.
cp "$build/bench/record_bench" "$build/bench/counter_content" bench/count_pictures.py "$scratch/"
[ -n "${LUMIVEX_BENCH_BASELINE:-}" ] && cp "$LUMIVEX_BENCH_BASELINE" "$scratch/record_bench_baseline"
mkdir -p "$scratch/home"
chown -R "$LUMIVEX_WAYLAND_USER:" "$scratch"
in_scratch() { lv_wl_as_user env --chdir="$scratch" HOME="$scratch/home" "$@"; }

in_scratch GDK_BACKEND=wayland ./counter_content 20 "$content_w" "$content_h" >"$scratch/content.log" 2>&1 &
for ((i = 0; i < 100; i++)); do grep -qs shown "$scratch/content.log" && break; sleep 0.1; done
grep -qs shown "$scratch/content.log" || { echo "the content window did not show" >&2; exit 1; }
sleep 1

field() { grep -o "\b$1=[^ ]*" <<<"$2" | tail -1 | cut -d= -f2; }

# report <who> <movie> <record_bench's last line> [repeats the engine counted]
report() {
  local counted length
  counted=$(in_scratch python3 ./count_pictures.py "$2" "$content_w" "$content_h")
  length=$(ffprobe -v error -select_streams v:0 -show_entries stream=duration -of csv=p=0 "$scratch/$2")
  awk -v who="$1" -v cpu="$(field cpu "$3")" -v n="$(field frames "$counted")" -v s="$length" \
    -v d="$(field distinct "$counted")" -v rep="$(field repeated "$counted")" -v eng="${4:-n/a}" \
    'BEGIN {
      printf "%-10s %8.3f %7d %11.2f %12d %15s\n", who, (s > 0 ? cpu / s : 0), n, (s > 0 ? d / s : 0), rep, eng }'
}

run_ours() {  # run_ours <who> <record_bench binary>
  local out movie
  out=$(in_scratch "./$2" ours "$seconds" mp4 1920x1080 4000000 "$fps" 2>"$scratch/$1.log") ||
    { echo "$1 failed: $(tail -n 3 "$scratch/$1.log")" >&2; return 1; }
  movie="$(basename "$(sed -n 's/^movie=//p' <<<"$out")")"
  report "$1" "$movie" "$(tail -1 <<<"$out")" "$(field repeated "$(tail -1 <<<"$out")")"
}

run_wf() {  # run_wf <who> [-F fps=N]
  local who=$1 out
  shift
  rm -f "$scratch/wf.mp4"
  out=$(in_scratch ./record_bench run timeout -s INT "$seconds" wf-recorder -o HEADLESS-1 "$@" \
    -x yuv420p -c libx264 -p preset=veryfast -p crf=23 -p g=12 -a -C aac \
    -f wf.mp4 2>"$scratch/wf.log" | tail -1) || true  # stopped by the signal
  [ -s "$scratch/wf.mp4" ] || { echo "wf-recorder wrote nothing: $(tail -n 3 "$scratch/wf.log")" >&2; return 1; }
  report "$who" wf.mp4 "$out"
}

echo "== H.264 veryfast MP4 4 Mb/s + AAC, 1920x1080, $fps fps, ${seconds}s, ${content_w}x${content_h} changing every 20 ms"
printf '%-10s %8s %7s %11s %12s %15s\n' who cpu_s/s frames distinct/s file_repeats engine_repeats
for ((run = 1; run <= runs; run++)); do
  run_ours ours record_bench
  [ -n "${LUMIVEX_BENCH_BASELINE:-}" ] && run_ours baseline record_bench_baseline
  # Debian 12's wf-recorder has no constant-rate option: as it writes (a
  # picture whenever the screen changed), and through FFmpeg's fps filter.
  run_wf wf-vfr
  run_wf wf-fps25 -F "fps=$fps"
done
