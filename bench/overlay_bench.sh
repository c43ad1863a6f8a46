#!/bin/bash
# Time from a capture command to the selection overlay on the screen at
# 1920x1080, in a headless desktop: once over the plain desktop, once over a
# screen of random noise (no runs of one colour for the dimming to reuse).
# Then the same for a peer screenshot tool, when installed.
# Usage: bench/overlay_bench.sh [build-dir]   (default: build-gui)
set -u
SRC=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-$SRC/build-gui}
BENCH=$BUILD/bench/overlay_bench
[ -x "$BENCH" ] || { echo "build the overlay_bench target first" >&2; exit 1; }

source "$SRC/scripts/headless-desktop.sh"
start_desktop "$BUILD/tests/desktop" >/dev/null || { echo "no headless desktop" >&2; exit 1; }
WORK=$(mktemp -d /tmp/lumivex-bench.XXXXXX)
trap 'kill ${VIEWER:-} ${PEER:-} 2>/dev/null; stop_desktop; rm -rf "$WORK"' EXIT
cp -r "$BUILD/bin/." "$WORK/"
export HOME=$WORK/home
mkdir -p "$HOME"

echo "== plain desktop"
(cd "$WORK" && "$BENCH") 2>&1 | grep -v Gtk-WARN | grep -v "^$"

echo "== random noise on the whole screen"
convert -size 1920x1080 xc: +noise Random "$WORK/noise.png"
display -window root "$WORK/noise.png" 2>/dev/null
(cd "$WORK" && "$BENCH") 2>&1 | grep -v Gtk-WARN | grep -v "^$"

# A well-known screenshot tool as the peer, over the same noise, when it is
# installed: its tray path (a click on its tray icon) and its command path
# (`flameshot gui`, which starts a process of its own for the capture).
if command -v flameshot >/dev/null; then
  flameshot >"$WORK/peer.log" 2>&1 &
  PEER=$!
  sleep 4
  ICON=$(xdotool search --onlyvisible --classname flameshot 2>/dev/null | while read -r w; do
    eval "$(xdotool getwindowgeometry --shell "$w")"
    [ "$WIDTH" -le 32 ] && [ "$HEIGHT" -le 32 ] && echo "$((X + WIDTH / 2)) $((Y + HEIGHT / 2))" && break
  done)
  if [ -n "$ICON" ]; then
    echo "== peer: flameshot, a click on its tray icon, over the noise"
    # shellcheck disable=SC2086
    "$BUILD/bench/peer_overlay_bench" xdotool mousemove $ICON click 1 2>&1 | grep -v "Screenshot aborted"
  else
    echo "== peer: flameshot shows no tray icon here"
  fi
  echo "== peer: flameshot gui (its command), over the noise"
  "$BUILD/bench/peer_overlay_bench" flameshot gui 2>&1 | grep -v "Screenshot aborted"
  kill "$PEER" 2>/dev/null
  wait "$PEER" 2>/dev/null
else
  echo "== peer: flameshot is not installed (apt-get install flameshot)"
fi
