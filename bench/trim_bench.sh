#!/usr/bin/env bash
# Trims 1- and 10-minute 1920x1080 takes (H.264 + AAC in MP4 as the default
# profile records them, 8 Mb/s) by 1 s at each end, our quick and exact way,
# with a key frame every 2 s (the longest group the issue's takes have) and
# every 12 pictures (the recording's writer); beside them ffmpeg's own cut
# of the same take by stream copy (-ss before -i: from the key frame before
# the cut, like our quick way). The takes are made once into the folder and
# reused; the files are read from the page cache.
# Usage: bench/trim_bench.sh [build-dir] [folder] [minutes...]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
folder=${2:-/tmp/lumivex-trim-bench}
shift $(( $# < 2 ? $# : 2 ))
minutes=("$@")
[ ${#minutes[@]} -gt 0 ] || minutes=(1 10)
cmake --build "$build" --target trim_bench >/dev/null
mkdir -p "$folder"
for gop in 50 12; do
  echo "## a key frame every $gop pictures"
  "$build/bench/trim_bench" "$folder" "$gop" "${minutes[@]}"
  echo
  echo "| take | ffmpeg -c copy: wall s | CPU s | size MB | with the copy synced to the disk: wall s |"
  echo "|---|---|---|---|---|"
  for m in "${minutes[@]}"; do
    take="$folder/take-${m}min-gop$gop.mp4"
    length=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$take")
    keep=$(awk -v l="$length" 'BEGIN { printf "%.3f", l - 2 }')
    out="$folder/peer.mp4"
    stats=$( { /usr/bin/time -f "%e %U %S" ffmpeg -nostdin -v error -y -ss 1 -i "$take" -t "$keep" \
      -c copy "$out"; } 2>&1 | tail -1)
    read -r wall user system <<<"$stats"
    size=$(stat -c %s "$out")
    rm -f "$out"
    # Our trim waits until its copy is on the disk before it replaces the
    # movie; ffmpeg returns with the copy in the page cache.
    TIMEFORMAT=%R
    synced=$( { time { ffmpeg -nostdin -v error -y -ss 1 -i "$take" -t "$keep" -c copy "$out" &&
      sync "$out"; }; } 2>&1 | tail -1)
    awk -v m="$m" -v w="$wall" -v u="$user" -v s="$system" -v b="$size" -v y="$synced" \
      'BEGIN { printf "| %s min | %.2f | %.2f | %.1f | %.2f |\n", m, w, u + s, b / 1e6, y }'
    rm -f "$out"
  done
  echo
done
