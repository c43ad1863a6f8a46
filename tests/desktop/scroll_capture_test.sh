#!/usr/bin/env bash
# "Capture Scrolling" on X11, on a tall screen of its own: a page of known
# numbered lines with a fixed header and footer, shown once whole as the
# reference and once in a short window that scrolls smoothly. The short
# window, picked with a click, is scrolled by the program itself to the
# page's end, and the tall picture opens in the editor; saved with Ctrl+S
# it is the window's frame around exactly the reference's content, and
# Ctrl+C puts all of it on the clipboard. Then by hand: a page that ignores
# the wheel makes the capture leave the scrolling to the user (its control
# window beside the window, not over it); the test scrolls it with xdotool's
# keys, ends the capture with the command again, and the picture is the
# same.
source "$(dirname "$0")/lib.sh"
make_workdir
write_preferences SnapshotFormat png
SNAPS="$HOME/Pictures/Lumivex Screen Recorder"
use_private_display xvfb 1400x2900

PAGE_H=2200 WIDTH=560 VIEW=360 HEADER=40 FOOTER=24
SHORT_X=60 SHORT_Y=100 REF_X=760 REF_Y=60
page() {  # page <log> <options...>: a scroll_page window
  local log=$1
  shift
  "$LUMIVEX_BUILD_DIR/tests/desktop/scroll_page" --width "$WIDTH" --page "$PAGE_H" \
    --header "$HEADER" --footer "$FOOTER" "$@" >"$log" 2>&1 &
  on_cleanup "kill $! 2>/dev/null"
  wait_for 10 grep -q shown "$log" || fail "the page window did not show ($log)"
}
page "$WORK/reference.log" --title reference --x "$REF_X" --y "$REF_Y" --reference

# The reference's client area: the whole page between its bands.
client_of() {  # client_of <title>: sets CX CY CW CH of the window's client area
  local w
  w=$(xdotool search --name "^$1\$" | head -1) || fail "no window '$1'"
  eval "$(xwininfo -id "$w" | awk '/Absolute upper-left X/ { print "CX=" $NF } /Absolute upper-left Y/ { print "CY=" $NF }
    /Width:/ { print "CW=" $NF } /Height:/ { print "CH=" $NF }')"
  WID=$w
}
client_of reference
[ "$CH" -eq $((HEADER + PAGE_H + FOOTER)) ] || fail "the reference shows ${CH} rows, not the whole page"
import -window root -crop "${CW}x$CH+$CX+$CY" +repage "$WORK/reference.png"
REF_W=$CW REF_H=$CH

start_app
wait_tray_icon
sleep 1.5   # the start-up pass has closed

snapshot_count() { find "$SNAPS" -maxdepth 1 -name 'Snapshot - *.png' 2>/dev/null | wc -l; }
talvane_cli() { (cd "$WORK" && timeout 10 ./talvane "$@") >>"$WORK/cli.out" 2>&1; }
editor_window() { EDITOR=$(xdotool search --onlyvisible --name '^Editor - Scrolling capture$' | head -1) && [ -n "$EDITOR" ]; }

# The short window's frame: its extents as the window manager reports them.
frame_extents() {  # frame_extents <window>: sets FL FR FT FB
  local ext
  ext=$(xprop -id "$1" _NET_FRAME_EXTENTS | sed -n 's/.*= //p' | tr -d ' ')
  IFS=, read -r FL FR FT FB <<<"${ext:-0,0,0,0}"
}

# check_capture <what>: saves the editor's picture with Ctrl+S and compares
# it with the reference: the short window's frame around the reference's
# client area exactly.
check_capture() {
  wait_for 60 editor_window || { import -window root "$WORK/fail.png"; fail "$1: no editor with the capture"; }
  local count
  count=$(snapshot_count)
  xdotool windowactivate --sync "$EDITOR" 2>/dev/null
  sleep 0.5
  xdotool key ctrl+s
  wait_for 10 sh -c "[ \$(find '$SNAPS' -maxdepth 1 -name 'Snapshot - *.png' | wc -l) -gt $count ]" ||
    fail "$1: Ctrl+S saved nothing"
  SNAP=$(ls -t "$SNAPS"/Snapshot*.png | head -1)
  local size
  size=$(identify -format '%wx%h' "$SNAP")
  note "$1: saved $size"
  local framed="$((REF_W + FL + FR))x$((REF_H + FT + FB))"
  [ "$size" = "$framed" ] || fail "$1: the capture is $size, not the page in its frame ($framed)"
  convert "$SNAP" -crop "${REF_W}x$REF_H+$FL+$FT" +repage "$WORK/content.png"
  local differ
  differ=$(compare -metric AE "$WORK/content.png" "$WORK/reference.png" null: 2>&1)
  [ "$differ" = 0 ] || fail "$1: $differ pixels differ from the reference"
  # And the whole of it goes to the clipboard.
  xdotool key ctrl+c
  sleep 0.5
  timeout 10 xclip -selection clipboard -t image/png -o >"$WORK/copied.png" || fail "$1: no image/png on the clipboard"
  [ "$(identify -format '%wx%h' "$WORK/copied.png")" = "$framed" ] || fail "$1: the clipboard's picture is not the whole capture"
  # Closed without a question: the picture was saved.
  xdotool key Escape
  wait_for 5 sh -c "! xdotool search --onlyvisible --name '^Editor - Scrolling capture\$' >/dev/null" ||
    fail "$1: the editor did not close after the picture was saved"
}

note "automatic: the program scrolls the short window to the page's end"
page "$WORK/short.log" --title short --x "$SHORT_X" --y "$SHORT_Y" --view "$VIEW" --smooth 5
client_of short
frame_extents "$WID"
talvane_cli --capture-scrolling
sleep 1.5   # the overlay
xdotool mousemove $((CX + CW / 2)) $((CY + 100))
sleep 0.3
xdotool mousemove $((CX + CW / 2)) $((CY + 120)) click 1
check_capture automatic
grep -q "offset $((PAGE_H - VIEW))" "$WORK/short.log" || fail "the page was not scrolled to its end"
kill %2 2>/dev/null

note "by hand: the page ignores the wheel, the test scrolls it with keys"
page "$WORK/hand.log" --title short --x "$SHORT_X" --y "$SHORT_Y" --view "$VIEW" --smooth 3 --keys-only
client_of short
SHORT=$WID
frame_extents "$WID"
talvane_cli --capture-scrolling
sleep 1.5
xdotool mousemove $((CX + CW / 2)) $((CY + 120)) click 1
control_window() { CONTROL=$(xdotool search --onlyvisible --name '^Scrolling Capture$' | head -1) && [ -n "$CONTROL" ]; }
wait_for 10 control_window || fail "no control window for the capture"
eval "$(xdotool getwindowgeometry --shell "$CONTROL")"
frame_geometry "$SHORT"
[ $((Y)) -ge $((FY + FH)) ] || [ $((Y + HEIGHT)) -le "$FY" ] || [ "$X" -ge $((FX + FW)) ] ||
  [ $((X + WIDTH)) -le "$FX" ] || fail "the control window ($X,$Y ${WIDTH}x$HEIGHT) lies over the captured window"
# The wheel moved nothing: the capture waits for the user.
wait_for 10 grep -q "scrolled by hand: the page did not move with the wheel" "$HOME/.local/state/lumivex/talvane.log" ||
  fail "the capture did not leave the scrolling to the user"

xdotool windowactivate --sync "$SHORT" 2>/dev/null
for key in Next Next Down Next Down Down Next Next Next Next Next Down; do
  xdotool key "$key"
  sleep 0.35
done
grep -q "offset $((PAGE_H - VIEW))" "$WORK/hand.log" || fail "the keys did not scroll the page to its end"
sleep 0.5
talvane_cli --capture-scrolling   # the command again ends it
check_capture "by hand"

kill -0 "$APP_PID" || fail "the program ended"
note "ok"
