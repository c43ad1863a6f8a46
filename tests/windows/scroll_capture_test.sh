#!/usr/bin/env bash
# "Capture Scrolling" under Wine, scrolled by the program (SendInput's
# wheel): a page of known blocks with a fixed header and footer
# (scroll_page.c, built here with the cross compiler) is shown once whole as
# the reference and once in a short window; a region dragged over the short
# window's client area is scrolled to the page's end and opens in the
# editor, and saved with Ctrl+S it is the reference's pixels exactly.
source "$(dirname "$0")/lib.sh"
make_workdir

x86_64-w64-mingw32-gcc -O2 -mwindows -o "$WORK/scroll_page.exe" \
  "$LUMIVEX_SOURCE_DIR/tests/windows/scroll_page.c" -lgdi32 || fail "cannot build the page"
PAGE_ARGS=(--width 400 --page 600 --notch 40)
page() {  # page <title> <x> <y> [options]: a page window, WINDOW its X window
  local title=$1 x=$2 y=$3
  shift 3
  background wine "$WORK/scroll_page.exe" "${PAGE_ARGS[@]}" --title "$title" --x "$x" --y "$y" "$@"
  page_window() { WINDOW=$(xdotool search --onlyvisible --name "^$title\$" | head -1) && [ -n "$WINDOW" ]; }
  wait_for 20 page_window || fail "the page window '$title' did not show"
  sleep 0.5
}
client_of() {  # client_of <X window>: CX CY CW CH of its client area
  eval "$(xwininfo -id "$1" | awk '/Absolute upper-left X/ { print "CX=" $NF } /Absolute upper-left Y/ { print "CY=" $NF }
    /Width:/ { print "CW=" $NF } /Height:/ { print "CH=" $NF }')"
}

page reference 700 40 --reference
client_of "$WINDOW"
[ "$CW" = 400 ] && [ "$CH" = 650 ] || fail "the reference's client area is ${CW}x$CH, not the whole page (400x650)"
import -window root -crop "${CW}x$CH+$CX+$CY" +repage "$WORK/reference.png"

install_silently
start_program "$INSTALL_DIR"
wait_tray_icon
page short 60 80 --view 200
SHORT=$WINDOW
client_of "$SHORT"
note "short page's client area ${CW}x$CH+$CX+$CY"
xdotool windowactivate --sync "$SHORT" 2>/dev/null
sleep 0.3

snaps() { find "$SNAPSHOT_DIR" -maxdepth 1 -name 'Snapshot - *' 2>/dev/null | wc -l; }
xdotool mousemove $((CX + 200)) $((CY + 100))
send_command "$INSTALL_DIR" --capture-scrolling
sleep 2   # the overlay
xdotool mousemove "$CX" "$CY" sleep 0.2 mousedown 1 sleep 0.2 mousemove $((CX + CW / 2)) $((CY + CH / 2)) \
  sleep 0.2 mousemove $((CX + CW)) $((CY + CH)) sleep 0.2 mouseup 1
wait_window 60 "Editor - Scrolling capture" || { import -window root "$WORK/fail.png"; fail "no editor with the capture"; }
EDITOR=$WINDOW
keys_to "$EDITOR" ctrl+s
wait_for 10 sh -c "[ \$(find '$SNAPSHOT_DIR' -maxdepth 1 -name 'Snapshot - *' | wc -l) -ge 1 ]" ||
  fail "Ctrl+S saved nothing in $SNAPSHOT_DIR"
SNAP=$(find "$SNAPSHOT_DIR" -maxdepth 1 -name 'Snapshot - *' | head -1)
size=$(identify -format '%wx%h' "$SNAP")
note "saved $(basename "$SNAP"): $size"
[ "$size" = 400x650 ] || fail "the capture is $size, not the whole page (400x650)"
differ=$(compare -metric AE "$SNAP" "$WORK/reference.png" null: 2>&1)
[ "$differ" = 0 ] || fail "$differ pixels differ from the reference"
[ "$(snaps)" = 1 ] || fail "more than one snapshot"
stop_program
note "ok"
