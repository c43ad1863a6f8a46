#!/usr/bin/env bash
# Capture Text under Wine (--capture-text), with the installer's English
# model beside the program: a region of known interface text dragged is on
# the clipboard as that text, lines and paragraphs kept; a QR code's text
# is copied, and its link offered (closed here: nothing is opened).
source "$(dirname "$0")/lib.sh"
make_workdir

drag() {  # drag x1 y1 x2 y2, with motion in between
  xdotool mousemove "$1" "$2" sleep 0.2 mousedown 1 sleep 0.2 \
    mousemove $((($1 + $3) / 2)) $((($2 + $4) / 2)) sleep 0.2 mousemove "$3" "$4" sleep 0.2 mouseup 1
}
screen_changed() {  # screen_changed <before picture> <WxH+X+Y>
  import -window root "$WORK/now.png" &&
    [ "$(colour_of "$WORK/now.png" "$2")" != "$(colour_of "$1" "$2")" ]
}
clipboard_text() { timeout 5 xclip -selection clipboard -o 2>/dev/null; }
clipboard_is() { [ "$(clipboard_text)" = "$1" ]; }

# copy_text_of <x1> <y1> <x2> <y2> <expected>
copy_text_of() {
  import -window root "$WORK/before.png"
  xdotool mousemove 1250 780
  send_command "$INSTALL_DIR" --capture-text
  wait_for 15 screen_changed "$WORK/before.png" 100x100+1000+600 || fail "the overlay did not open"
  sleep 0.5
  drag "$1" "$2" "$3" "$4"
  wait_for 20 clipboard_is "$5" || fail "the clipboard holds '$(clipboard_text)', expected '$5'"
}

printf '%s\n%s\n\n%s' "Recording settings for the next movie" "Frames per second: 30 at 1280x720" \
  "Snapshots are saved as PNG files." >"$WORK/expected.txt"
convert -size 520x150 xc:'#f6f5f4' -font DejaVu-Sans -pointsize 15 -fill '#2e3436' \
  -annotate +16+28 "$(cat "$WORK/expected.txt")" "$WORK/text.png"
LINK="https://lumivex.example.org/pair?code=42"
qrencode -s 5 -m 4 -o "$WORK/qr.png" "$LINK"
background display -geometry +200+150 "$WORK/text.png"
background display -geometry +900+150 "$WORK/qr.png"
install_silently
[ -f "$INSTALL_DIR/tessdata/eng.traineddata" ] || fail "the installer put no tessdata\\eng.traineddata beside the program"
start_program "$INSTALL_DIR"
wait_tray_icon
wait_for 10 sh -c '[ "$(xdotool search --onlyvisible --class display | wc -l)" -ge 2 ]' || fail "the pictures did not show"
sleep 1

note "known text"
copy_text_of 205 175 715 295 "$(cat "$WORK/expected.txt")"

note "a QR code"
side=$(identify -format %w "$WORK/qr.png")
copy_text_of 900 150 $((900 + side)) $((150 + side)) "$LINK"
PROGRAM_LOG="$USER_DIR/AppData/Local/$PRODUCT/talvane.log"
wait_for 10 grep -q "The code holds a link" "$PROGRAM_LOG" ||
  fail "the link was not offered: $(tail -n 5 "$PROGRAM_LOG" 2>&1)"
# Escape answers "Close" (nothing is opened); every box the program shows
# is answered so, until none is left and the program takes commands again.
# (Searched by its name alone and its map state: xdotool's --onlyvisible
# and an anchored pattern missed the box here.)
box_shown() {
  local w
  BOX=""
  for w in $(xdotool search --name Message 2>/dev/null); do
    [ "$(xdotool getwindowname "$w" 2>/dev/null)" = Message ] &&
      xwininfo -id "$w" 2>/dev/null | grep -q IsViewable && BOX=$w
  done
  [ -n "$BOX" ]
}
answered=0
while [ $answered -lt 4 ] && wait_for 5 box_shown; do
  xdotool windowactivate --sync "$BOX" 2>/dev/null
  xdotool key Escape
  wait_for 5 window_gone "$BOX" || fail "Escape did not close the box"
  answered=$((answered + 1))
done
grep "Message: " "$PROGRAM_LOG" | sed 's/^/  shown: /'
box_shown && fail "a box is still open"
# The link's question at least was shown: a search that finds no box at all
# must not pass for "every box answered".
[ $answered -ge 1 ] || fail "the link's question was logged but no box was found to answer"
note "boxes answered: $answered"

stop_program
note "ok"
