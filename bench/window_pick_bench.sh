#!/bin/bash
# Milliseconds per pointer motion while picking a window, with 10, 40 and 80
# windows open, in a headless desktop at 1920x1080.
# Usage: bench/window_pick_bench.sh [build-dir]   (default: build)
set -u
SRC=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-$SRC/build}
BENCH=$BUILD/bench/window_pick_bench
[ -x "$BENCH" ] || { echo "build the window_pick_bench target first" >&2; exit 1; }

source "$SRC/scripts/headless-desktop.sh"
start_desktop "$BUILD/tests/desktop" >/dev/null || { echo "no headless desktop" >&2; exit 1; }
trap 'stop_desktop' EXIT
"$BENCH"
