#!/bin/bash
# Marking up a "Capture Region" snapshot in the real overlay, saved as PNG
# (the snapshot format preference): every tool, picked by its shortcut key,
# leaves its mark in the saved picture, also after an undo and a redo; undo
# takes a mark away, redo and undoing a clear bring it back; the handles
# resize the selection, a drag inside moves it and the arrow keys nudge it;
# pixelate leaves none of the original pixels inside its rectangle;
# numbered steps count up; the text tool types what the keys produce;
# Ctrl+C copies the marked picture and closes the overlay; every saved
# file appears in the folder whole, never written under its own name.
source "$(dirname "$0")/lib.sh"

ROW_CAPTURE_REGION=$(menu_row "Capture Region")
SEL_X=400; SEL_Y=200; SEL_W=500; SEL_H=400   # the selection every case starts from

make_workdir
write_preferences SnapshotFormat png
SNAPS="$HOME/Pictures/Lumivex Screen Recorder"
# One colour, with a patch of fixed random noise in the upper right part of
# the selection for pixelate (screen about 600-900 x 220-450).
convert -size 1000x800 xc:'rgb(200,180,60)' \
  \( -size 300x230 xc: -seed 7 +noise Random \) -geometry +400+100 -composite "$WORK/scene.png"
display -geometry +200+100 "$WORK/scene.png" &
VIEWER=$!
trap 'kill $VIEWER 2>/dev/null; cleanup' EXIT
watch_file_writes "$SNAPS"
start_app
wait_tray_icon
sleep 1.5   # the start-up pass has closed
xdotool mousemove 1500 900
sleep 0.3
import -window root "$WORK/before.png"

snapshot_count() { find "$SNAPS" -maxdepth 1 -name 'Snapshot - *' 2>/dev/null | wc -l; }

open_region() {
  open_tray_menu 1
  choose_menu_item "$ROW_CAPTURE_REGION"
  sleep 0.8
  drag "$SEL_X" "$SEL_Y" $((SEL_X + SEL_W)) $((SEL_Y + SEL_H))
}

# Ctrl+S, then SNAP is the new file; it must be a PNG named like a snapshot.
# A snapshot appears whole (checked at the end), so it is read at once.
save_snapshot() {
  local count
  count=$(snapshot_count)
  xdotool key ctrl+s
  wait_for 5 sh -c "[ \$(find '$SNAPS' -maxdepth 1 -name 'Snapshot - *' | wc -l) -gt $count ]" ||
    { import -window root "$WORK/fail.png"; fail "$1: nothing saved"; }
  SNAP=$(ls -t "$SNAPS"/Snapshot* | head -1)
  [[ "$(basename "$SNAP")" =~ ^Snapshot\ -\ [0-9]{8}\ [0-9]{6}(\ \([0-9]+\))?\.png$ ]] || fail "$1: saved as $SNAP"
  [ "$(identify -format '%m' "$SNAP")" = "PNG" ] || fail "$1: $SNAP is not a PNG file"
  sleep 0.3
}

# changed <picture> <WxH+X+Y of the screen>: pixels that differ from the screen there.
changed() {
  convert "$WORK/before.png" -crop "$2" +repage "$WORK/expected.png"
  compare -metric AE "$1" "$WORK/expected.png" null: 2>&1
}
SELECTION="${SEL_W}x$SEL_H+$SEL_X+$SEL_Y"

# Pressing a key or clicking, as a case's step says.
act() {
  local step
  for step in "$@"; do
    case "$step" in
      drag:*) IFS=, read -r a b c d <<<"${step#drag:}"; drag "$a" "$b" "$c" "$d" ;;
      click:*) IFS=, read -r a b <<<"${step#click:}"; xdotool mousemove "$a" "$b" click 1; sleep 0.3 ;;
      type:*) xdotool type --delay 60 "${step#type:}"; sleep 0.2 ;;
      # A band across the toolbar only: the picker under it is narrower.
      clear) find_toolbar 1000x12+205+$((SEL_Y + SEL_H + 10)); click_tool "$BTN_CLEAR" ;;
      -) ;;
      *) xdotool key "$step"; sleep 0.3 ;;
    esac
  done
}

note "each tool leaves its mark, also after undo and redo"
SHAPE=drag:430,430,600,560
declare -A SNAP_OF
while read -r name min steps; do
  open_region
  # shellcheck disable=SC2086
  act $steps ctrl+z ctrl+y
  save_snapshot "$name"
  n=$(changed "$SNAP" "$SELECTION")
  note "$name changed $n pixels"
  [ "$n" -ge "$min" ] || fail "the $name left $n changed pixels, expected at least $min"
  SNAP_OF[$name]=$SNAP
done <<CASES
line 150 l $SHAPE
rectangle 600 r $SHAPE
ellipse 500 e $SHAPE
arrow 200 a $SHAPE
highlighter 2000 h $SHAPE
pen 150 f $SHAPE
text 20 t click:440,440 type:Hi Return
steps 1200 n click:450,450 click:510,450 click:570,450
pixelate 5000 p drag:660,260,840,390
CASES

note "undo takes a mark away; redo and undoing a clear bring it back"
while read -r expect steps; do
  open_region
  # shellcheck disable=SC2086
  act r $SHAPE $steps
  save_snapshot "$steps"
  n=$(changed "$SNAP" "$SELECTION")
  if [ "$expect" = none ]; then
    [ "$n" -eq 0 ] || fail "after '$steps' the picture still differs from the screen in $n pixels"
  else
    [ "$n" -ge 600 ] || fail "after '$steps' the rectangle is gone ($n changed pixels)"
  fi
done <<CASES
none ctrl+z
mark ctrl+z ctrl+shift+z
none clear
mark clear ctrl+z
none clear ctrl+z ctrl+z
CASES

note "pixelate leaves no original pixel inside its rectangle"
SNAP=${SNAP_OF[pixelate]}
convert "$SNAP" -crop 180x130+260+60 +repage "$WORK/pixelated.png"
n=$(changed "$WORK/pixelated.png" "180x130+660+260")
[ "$n" -eq $((180 * 130)) ] || fail "pixelate kept $((180 * 130 - n)) of the original pixels"
# ... and nothing outside it changed.
convert "$SNAP" -fill black -draw "rectangle 260,60 439,189" "$WORK/outside.png"
convert "$WORK/before.png" -crop "$SELECTION" +repage -fill black -draw "rectangle 260,60 439,189" "$WORK/outside-expected.png"
[ "$(compare -metric AE "$WORK/outside.png" "$WORK/outside-expected.png" null: 2>&1)" = 0 ] ||
  fail "pixelate changed pixels outside its rectangle"

note "numbered steps count up"
SNAP=${SNAP_OF[steps]}
for i in 0 1 2; do
  convert "$SNAP" -crop "30x30+$((35 + 60 * i))+235" +repage "$WORK/step$i.png"
  [ "$(changed "$WORK/step$i.png" "30x30+$((435 + 60 * i))+435")" -ge 300 ] || fail "step $((i + 1)) was not drawn"
done
for pair in "0 1" "1 2" "0 2"; do
  read -r a b <<<"$pair"
  [ "$(compare -metric AE "$WORK/step$a.png" "$WORK/step$b.png" null: 2>&1)" -gt 10 ] ||
    fail "steps $((a + 1)) and $((b + 1)) show the same number"
done

note "text takes the characters the keys produce"
ink_width() {  # how wide the changes in the saved picture are
  convert "$WORK/before.png" -crop "$SELECTION" +repage "$WORK/expected.png"
  convert "$1" "$WORK/expected.png" -compose difference -composite -threshold 0 -trim -format '%w' info:
}
for text in 'A(b)c<d>' 'Abcd>'; do
  open_region
  act t click:430,430 "type:$text" Return
  save_snapshot "text $text"
  WIDTH_OF[${#text}]=$(ink_width "$SNAP")
done
note "'A(b)c<d>' is ${WIDTH_OF[8]} px wide, 'Abcd>' ${WIDTH_OF[5]} px"
[ "${WIDTH_OF[8]}" -ge $((WIDTH_OF[5] + 10)) ] || fail "the brackets of 'A(b)c<d>' were not typed"

note "Ctrl+C copies the marked picture and closes the overlay"
open_region
act r $SHAPE ctrl+c
sleep 0.5
timeout 5 xclip -selection clipboard -t image/png -o >"$WORK/copy.png" || fail "no image/png on the clipboard"
[ "$(identify -format '%wx%h' "$WORK/copy.png")" = "${SEL_W}x$SEL_H" ] || fail "the copied picture is not the selection"
n=$(changed "$WORK/copy.png" "$SELECTION")
[ "$n" -ge 600 ] || fail "the copied picture lacks the rectangle ($n changed pixels)"
[ "$(convert "$(import -window root "$WORK/probe.png"; echo "$WORK/probe.png")" -crop 1x1+100+1000 \
    -format '%[fx:int(255*r)],%[fx:int(255*g)],%[fx:int(255*b)]' info:)" != "19,5,3" ] ||
  fail "the overlay stayed open after Ctrl+C"

note "handles resize, a drag inside moves, arrow keys nudge"
while read -r from to keys geometry; do
  open_region
  IFS=, read -r a b <<<"$from"; IFS=, read -r c d <<<"$to"
  drag "$a" "$b" "$c" "$d"
  # shellcheck disable=SC2086
  act ${keys//,/ }
  save_snapshot "$from to $to"
  size=${geometry%%+*}
  [ "$(identify -format '%wx%h' "$SNAP")" = "$size" ] ||
    fail "dragging $from to $to gave $(identify -format '%wx%h' "$SNAP"), expected $size"
  n=$(changed "$SNAP" "$geometry")
  [ "$n" -eq 0 ] || fail "after dragging $from to $to the picture is not the screen at $geometry ($n pixels differ)"
done <<CASES
900,600 950,650 Right,shift+Down 550x450+401+210
400,200 380,190 - 520x410+380+190
650,600 650,560 - 500x360+400+200
650,400 670,380 Left 500x400+419+180
CASES

note "every snapshot appeared whole"
appeared_whole "Snapshot - "

kill -0 "$APP_PID" || fail "the program ended"
note "ok"
