#!/bin/bash
# Time from a capture command to the selection overlay on the screen at
# 1920x1080, in a headless desktop: once over the plain desktop, once over a
# screen of random noise (no runs of one colour for the dimming to reuse).
# Usage: bench/overlay_bench.sh [build-dir]   (default: build-gui)
set -u
SRC=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-$SRC/build-gui}
BENCH=$BUILD/bench/overlay_bench
[ -x "$BENCH" ] || { echo "build the overlay_bench target first" >&2; exit 1; }

source "$SRC/scripts/headless-desktop.sh"
start_desktop "$BUILD/tests/desktop" >/dev/null || { echo "no headless desktop" >&2; exit 1; }
WORK=$(mktemp -d /tmp/lumivex-bench.XXXXXX)
trap 'kill ${VIEWER:-} 2>/dev/null; stop_desktop; rm -rf "$WORK"' EXIT
cp -r "$BUILD/bin/." "$WORK/"
export HOME=$WORK/home
mkdir -p "$HOME"

echo "== plain desktop"
(cd "$WORK" && "$BENCH") 2>&1 | grep -v Gtk-WARN | grep -v "^$"

echo "== random noise on the whole screen"
convert -size 1920x1080 xc: +noise Random "$WORK/noise.png"
display -window root "$WORK/noise.png" 2>/dev/null
(cd "$WORK" && "$BENCH") 2>&1 | grep -v Gtk-WARN | grep -v "^$"
