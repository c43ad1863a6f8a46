#!/usr/bin/env bash
# The scrolling capture's table from real captures: in a headless X11
# desktop of a tall screen, each kind of content is shown once whole (the
# reference) and once in a short window, captured with "Capture Scrolling"
# (scrolled by the program, or by hand with keys where the page ignores the
# wheel), saved from the editor and compared with the reference. Prints per
# kind: the capture's size against the page's, the pixels that differ (and
# where), whether the program said that part of the area changes by itself,
# and the seconds from the click on the window to the editor.
# Usage: bench/scroll_capture_table.sh [build-dir] [kind ...]
#        (default: build; every kind). KEEP_PICTURES=<folder> keeps each
#        capture there, with a picture of the screen while it ran.
set -u
SRC=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "${1:-$SRC/build}" 2>/dev/null && pwd) || { echo "no build folder ${1:-$SRC/build}" >&2; exit 1; }
[ $# -gt 0 ] && shift
PAGE_BIN=$BUILD/tests/desktop/scroll_page
[ -x "$PAGE_BIN" ] || { echo "build the scroll_page target first" >&2; exit 1; }
export LUMIVEX_OUTPUT_DIR=$BUILD/bin LUMIVEX_SOURCE_DIR=$SRC LUMIVEX_BUILD_DIR=$BUILD

# name|page options|how it scrolls (auto, or keys: the test presses them)
KINDS=(
  "text, fixed header and footer|--kind text|auto"
  "picture, fixed header and footer|--kind picture|auto"
  "text, no fixed bands|--kind text --header 0 --footer 0|auto"
  "text, smooth scrolling (8 pictures a step)|--kind text --smooth 8|auto"
  "text, a blinking caret|--kind text --caret|auto"
  "text, an animated area|--kind text --animate|auto"
  "text, by hand (the page ignores the wheel)|--kind text --keys-only --smooth 3|keys"
  "picture, by hand|--kind picture --keys-only|keys"
  "GTK page of blocks, toolkit's smooth wheel|gtk|auto"
)
[ $# -gt 0 ] && KINDS=("$@")

RESULTS=$(mktemp)
run_kind() {  # run_kind <name> <options> <how>
  (
    source "$SRC/tests/desktop/lib.sh"
    make_workdir
    write_preferences SnapshotFormat png
    SNAPS="$HOME/Pictures/Lumivex Screen Recorder"
    WIDTH=560 VIEW=360 PAGE_H=2200
    read -r -a OPTS <<<"$2"
    fields() {  # fields <title>: CX CY CW CH and WID of the client area, FL FR FT FB of its frame
      WID=$(xdotool search --name "^$1\$" | head -1)
      eval "$(xwininfo -id "$WID" | awk '/Absolute upper-left X/ { print "CX=" $NF } /Absolute upper-left Y/ { print "CY=" $NF }
        /Width:/ { print "CW=" $NF } /Height:/ { print "CH=" $NF }')"
      IFS=, read -r FL FR FT FB <<<"$(xprop -id "$WID" _NET_FRAME_EXTENTS | sed -n 's/.*= //p' | tr -d ' ')"
    }
    if [ "${OPTS[0]}" = gtk ]; then
      /usr/bin/python3 "$SRC/tests/wayland/scroll_page.py" "$WIDTH" "$VIEW" --expected "$WORK/reference.ppm"
      convert "$WORK/reference.ppm" "$WORK/reference.png"
      /usr/bin/python3 "$SRC/tests/wayland/scroll_page.py" "$WIDTH" "$VIEW" >"$WORK/short.log" 2>&1 &
      on_cleanup "kill $! 2>/dev/null"
      wait_for 10 grep -q shown "$WORK/short.log" || fail "no GTK page"
      sleep 0.5
      fields lumivex-test-content-scroll
    else
      "$PAGE_BIN" --width "$WIDTH" --page "$PAGE_H" "${OPTS[@]}" --title reference --x 760 --y 60 --reference \
        >"$WORK/reference.log" 2>&1 &
      on_cleanup "kill $! 2>/dev/null"
      wait_for 10 grep -q shown "$WORK/reference.log" || fail "no reference page"
      sleep 0.3
      fields reference
      import -window root -crop "${CW}x$CH+$CX+$CY" +repage "$WORK/reference.png"
      "$PAGE_BIN" --width "$WIDTH" --page "$PAGE_H" "${OPTS[@]}" --title short --x 60 --y 100 --view "$VIEW" \
        >"$WORK/short.log" 2>&1 &
      on_cleanup "kill $! 2>/dev/null"
      wait_for 10 grep -q shown "$WORK/short.log" || fail "no short page"
      fields short
    fi
    REF_W=$(identify -format '%w' "$WORK/reference.png") REF_H=$(identify -format '%h' "$WORK/reference.png")
    start_app
    wait_tray_icon
    sleep 1.5
    (cd "$WORK" && timeout 10 ./talvane --capture-scrolling)
    sleep 1.5
    xdotool mousemove $((CX + CW / 2)) $((CY + 100)) click 1
    started=$(date +%s.%N)
    if [ "${KEEP_PICTURES:-}" ]; then
      sleep 1
      import -window root -crop 1400x900+0+0 +repage \
        "$KEEP_PICTURES/${1//[^a-z0-9]/_}-while.png"
    fi
    if [ "$3" = keys ]; then
      sleep 2
      xdotool windowactivate --sync "$WID" 2>/dev/null
      for key in Next Down Next Next Down Next Next Next Next Next Next Down Down; do xdotool key "$key"; sleep 0.35; done
      sleep 0.5
      (cd "$WORK" && timeout 10 ./talvane --capture-scrolling)
    fi
    editor() { EDITOR=$(xdotool search --onlyvisible --name '^Editor - Scrolling capture$' | head -1) && [ -n "$EDITOR" ]; }
    wait_for 120 editor || fail "no editor"
    seconds=$(echo "$(date +%s.%N) - $started" | bc)
    xdotool windowactivate --sync "$EDITOR" 2>/dev/null
    sleep 0.5
    xdotool key ctrl+s
    wait_for 10 sh -c "ls '$SNAPS'/Snapshot*.png >/dev/null 2>&1" || fail "not saved"
    SNAP=$(ls -t "$SNAPS"/Snapshot*.png | head -1)
    size=$(identify -format '%wx%h' "$SNAP")
    want="$((REF_W + FL + FR))x$((REF_H + FT + FB))"
    differ=- where=-
    if [ "$size" = "$want" ]; then
      convert "$SNAP" -crop "${REF_W}x$REF_H+$FL+$FT" +repage "$WORK/content.png"
      differ=$(compare -metric AE "$WORK/content.png" "$WORK/reference.png" "$WORK/diff.png" 2>&1)
      [ "$differ" = 0 ] || where=$(convert "$WORK/content.png" "$WORK/reference.png" -compose difference \
        -composite -threshold 0 -trim -format '%wx%h%X%Y' info:)
    fi
    told=no
    grep -q "changes by itself" "$HOME/.local/state/lumivex/talvane.log" 2>/dev/null && told=yes
    [ "${KEEP_PICTURES:-}" ] && cp "$SNAP" "$KEEP_PICTURES/${1//[^a-z0-9]/_}.png"
    printf '%s|%s|%s|%s|%s|%s|%.1f\n' "$1" "$size" "$want" "$differ" "$where" "$told" "$seconds" >>"$RESULTS"
  ) || printf '%s|failed: see above|||||\n' "$1" >>"$RESULTS"
}

source "$SRC/scripts/headless-desktop.sh"
trap 'stop_desktop; rm -f "$RESULTS"' EXIT
start_desktop "$BUILD/tests/desktop" 1400x2900 >/dev/null || { echo "no headless desktop" >&2; exit 1; }
for kind in "${KINDS[@]}"; do
  IFS='|' read -r name options how <<<"$kind"
  echo "== $name" >&2
  run_kind "$name" "$options" "$how" >&2
done
echo
printf '%-46s %-10s %-10s %-9s %-16s %-6s %s\n' "content" "captured" "page" "differ" "where" "told" "seconds"
while IFS='|' read -r name size want differ where told seconds; do
  printf '%-46s %-10s %-10s %-9s %-16s %-6s %s\n' "$name" "$size" "$want" "$differ" "$where" "$told" "$seconds"
done <"$RESULTS"
