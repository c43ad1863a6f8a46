#!/bin/bash
# Time from a capture command to the selection overlay on the screen, in a
# headless desktop of each screen size given: once over the plain desktop,
# once over a screen of random noise (no runs of one colour for the dimming
# to reuse). Then the same for a peer screenshot tool, when installed, and
# at the end the medians of every size side by side.
# Usage: bench/overlay_bench.sh [build-dir] [WxH ...]
#        (default: build-gui, 1920x1080; e.g. ... build 1920x1080 3840x2160)
set -u
SRC=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "${1:-$SRC/build-gui}" 2>/dev/null && pwd) || { echo "no build folder ${1:-$SRC/build-gui}" >&2; exit 1; }
[ $# -gt 0 ] && shift
SIZES=("$@")
[ ${#SIZES[@]} -gt 0 ] || SIZES=(1920x1080)
[ -x "$BUILD/bench/overlay_bench" ] || { echo "build the overlay_bench target first" >&2; exit 1; }
for size in "${SIZES[@]}"; do
  [[ $size =~ ^[1-9][0-9]*x[1-9][0-9]*$ ]] || { echo "not a screen size: $size" >&2; exit 1; }
done

source "$SRC/scripts/headless-desktop.sh"
WORK=$(mktemp -d /tmp/lumivex-bench.XXXXXX)
trap 'kill ${PEER:-} 2>/dev/null; stop_desktop; rm -rf "$WORK"' EXIT
cp -r "$BUILD/bin/." "$WORK/"
# The bench takes its theme from Themes/ beside its own binary, as the program
# does: it runs from the copy of the output folder. A bench that is still
# running after OVERLAY_BENCH_LIMIT seconds (a message box waiting for a
# click) is stopped and its median shows as "-".
cp "$BUILD/bench/overlay_bench" "$WORK/"
BENCH=$WORK/overlay_bench
LIMIT=${OVERLAY_BENCH_LIMIT:-180}
export HOME=$WORK/home
mkdir -p "$HOME"
SUMMARY=()

median_of() {  # median_of <log>: the on-screen median a bench printed, or -
  local m
  m=$(sed -n 's/^median.* on_screen_ms \([0-9.]*\).*/\1/p' "$1" | tail -n1)
  echo "${m:--}"
}

run_bench() {  # the overlay bench in the output folder's copy, time-bounded
  (cd "$WORK" && timeout -k 5 "$LIMIT" "$BENCH") 2>&1 | grep -v Gtk-WARN | grep -v "^$"
  [ "${PIPESTATUS[0]}" = 124 ] && echo "overlay_bench: stopped after $LIMIT s (a message box on the screen?)"
  return 0
}

bench_at() {  # bench_at <WxH>
  local size=$1 plain noise tray=- gui=- icon
  start_desktop "$BUILD/tests/desktop" "$size" >/dev/null || { echo "no headless desktop" >&2; exit 1; }
  echo "==== screen $size"

  echo "== plain desktop"
  run_bench | tee "$WORK/plain.log"
  plain=$(median_of "$WORK/plain.log")

  echo "== random noise on the whole screen"
  convert -size "$size" xc: +noise Random "$WORK/noise.png"
  display -window root "$WORK/noise.png" 2>/dev/null
  run_bench | tee "$WORK/noise.log"
  noise=$(median_of "$WORK/noise.log")

  # A well-known screenshot tool as the peer, over the same noise, when it is
  # installed: its tray path (a click on its tray icon) and its command path
  # (`flameshot gui`, which starts a process of its own for the capture).
  if command -v flameshot >/dev/null; then
    flameshot >"$WORK/peer.log" 2>&1 &
    PEER=$!
    sleep 4
    icon=$(xdotool search --onlyvisible --classname flameshot 2>/dev/null | while read -r w; do
      eval "$(xdotool getwindowgeometry --shell "$w")"
      [ "$WIDTH" -le 32 ] && [ "$HEIGHT" -le 32 ] && echo "$((X + WIDTH / 2)) $((Y + HEIGHT / 2))" && break
    done)
    if [ -n "$icon" ]; then
      echo "== peer: flameshot, a click on its tray icon, over the noise"
      # shellcheck disable=SC2086
      "$BUILD/bench/peer_overlay_bench" xdotool mousemove $icon click 1 2>&1 |
        grep -v "Screenshot aborted" | tee "$WORK/tray.log"
      tray=$(median_of "$WORK/tray.log")
    else
      echo "== peer: flameshot shows no tray icon here"
    fi
    echo "== peer: flameshot gui (its command), over the noise"
    "$BUILD/bench/peer_overlay_bench" flameshot gui 2>&1 | grep -v "Screenshot aborted" |
      tee "$WORK/gui.log"
    gui=$(median_of "$WORK/gui.log")
    kill "$PEER" 2>/dev/null
    wait "$PEER" 2>/dev/null
    PEER=""
  else
    echo "== peer: flameshot is not installed (apt-get install flameshot)"
  fi
  stop_desktop
  SUMMARY+=("$(printf '%-11s %12s %12s %16s %15s' "$size" "$plain" "$noise" "$tray" "$gui")")
}

for size in "${SIZES[@]}"; do bench_at "$size"; done

echo "==== medians of 7, ms to the overlay on the screen (ours without the command's 20 ms pause;"
echo "     flameshot's from its tray click or the start of \`flameshot gui\`, over the noise)"
printf '%-11s %12s %12s %16s %15s\n' size ours:plain ours:noise flameshot:tray flameshot:gui
printf '%s\n' "${SUMMARY[@]}"
