#!/usr/bin/env bash
# The editor window. `--edit known.png` starts the program and opens the
# picture; a rectangle drawn with the mouse and Ctrl+S give a PNG that is
# the picture plus the rectangle and nothing else; Ctrl+Z and Ctrl+S again
# give the picture as it was, and the window then closes without a
# question. A 20,000 px tall picture opens, End scrolls to its bottom, a
# pen stroke drawn there is in the saved file at its place. A missing, a
# damaged and a folder "picture" each get a message at once; so does
# --edit-clipboard with no picture on the clipboard, and with one it opens.
source "$(dirname "$0")/lib.sh"
make_workdir
write_preferences SnapshotFormat png
SNAPS="$HOME/Pictures/Lumivex Screen Recorder"
LOG="$HOME/.local/state/lumivex/talvane.log"
BACKGROUND='rgb(10,200,120)'
convert -size 500x400 "xc:$BACKGROUND" -fill 'rgb(240,240,40)' -draw 'circle 380,90 420,120' \
  -fill 'rgb(30,30,160)' -draw 'rectangle 40,300 200,360' -depth 8 "PNG24:$WORK/known.png"

talvane_cli() { (cd "$WORK" && timeout 10 ./talvane "$@") >>"$WORK/cli.out" 2>&1; }
snapshot_count() { find "$SNAPS" -maxdepth 1 -name 'Snapshot - *.png' 2>/dev/null | wc -l; }
editor_window() {  # editor_window <title>: sets EDITOR
  EDITOR=$(xdotool search --onlyvisible --name "^Editor - $1\$" 2>/dev/null | head -1) && [ -n "$EDITOR" ]
}
# save: Ctrl+S in the editor; SNAP is the new file.
save() {
  local count
  count=$(snapshot_count)
  xdotool key ctrl+s
  wait_for 10 sh -c "[ \$(find '$SNAPS' -maxdepth 1 -name 'Snapshot - *.png' | wc -l) -gt $count ]" ||
    fail "$1: Ctrl+S saved nothing"
  SNAP=$(ls -t "$SNAPS"/Snapshot*.png | head -1)
}
# picture_on_screen <colour>: PX PY, where the picture (its border all of
# that colour) shows on the screen.
picture_on_screen() {
  import -window root "$WORK/screen.png"
  read -r PW PH PX PY < <(convert "$WORK/screen.png" -fill black +opaque "$1" -trim -format '%w %h %X %Y\n' info:)
  PX=${PX#+}; PY=${PY#+}
}
differ() { compare -metric AE "$1" "$2" null: 2>&1; }

note "--edit starts the program with the picture in the editor"
start_app --edit "$WORK/known.png"
wait_for 15 editor_window known.png || fail "no editor window for known.png"
xdotool windowactivate --sync "$EDITOR" 2>/dev/null
sleep 0.5
picture_on_screen "$BACKGROUND"
[ "${PW}x$PH" = 500x400 ] || fail "the picture shows at ${PW}x$PH, not 500x400 at 1:1"

note "a rectangle drawn with the mouse, Ctrl+S"
xdotool key r
drag $((PX + 100)) $((PY + 100)) $((PX + 300)) $((PY + 250))
save rectangle
[ "$(identify -format '%wx%h' "$SNAP")" = 500x400 ] || fail "the saved picture is not 500x400"
changed=$(differ "$SNAP" "$WORK/known.png")
note "the rectangle changed $changed pixels"
[ "$changed" -ge 600 ] || fail "the rectangle left only $changed pixels"
# Nothing changed but on the rectangle's outline.
convert "$SNAP" -fill black -draw 'rectangle 95,95 305,255' "$WORK/outside.png"
convert "$WORK/known.png" -fill black -draw 'rectangle 95,95 305,255' "$WORK/outside-expected.png"
[ "$(differ "$WORK/outside.png" "$WORK/outside-expected.png")" = 0 ] || fail "pixels outside the rectangle changed"
convert "$SNAP" -fill black -draw 'rectangle 105,105 295,245' "$WORK/ring.png"
red=$(convert "$WORK/ring.png" -crop 220x170+90+90 +repage -fill white -opaque 'rgb(255,0,0)' -fill black +opaque white \
  -format '%[fx:round(mean*w*h)]' info:)
[ "$red" -ge 600 ] || fail "the outline has $red red pixels"

note "Ctrl+Z, Ctrl+S: the picture as it was"
xdotool key ctrl+z
save undo
[ "$(differ "$SNAP" "$WORK/known.png")" = 0 ] || fail "after Ctrl+Z the saved picture is not the original"

note "zoom to fit in a smaller window, a rectangle drawn there lands in the picture's pixels, 1:1 again"
eval "$(xdotool getwindowgeometry --shell "$EDITOR")"
xdotool windowsize --sync "$EDITOR" "$WIDTH" 300
sleep 0.5
xdotool key ctrl+0
sleep 0.5
picture_on_screen "$BACKGROUND"
note "fitted: ${PW}x$PH"
[ "$PH" -lt 400 ] && [ "$PH" -gt 100 ] || fail "Ctrl+0 did not fit the picture (${PW}x$PH)"
near $((PW * 400)) $((PH * 500)) $((2 * 500)) || fail "the fitted picture lost its shape (${PW}x$PH)"
# From picture pixels (100, 100) to (300, 250) at the zoom seen.
drag $((PX + 100 * PW / 500)) $((PY + 100 * PH / 400)) $((PX + 300 * PW / 500)) $((PY + 250 * PH / 400))
save zoomed
convert "$SNAP" -fill black -draw 'rectangle 90,90 310,260' "$WORK/outside.png"
convert "$WORK/known.png" -fill black -draw 'rectangle 90,90 310,260' "$WORK/outside-expected.png"
[ "$(differ "$WORK/outside.png" "$WORK/outside-expected.png")" = 0 ] ||
  fail "the rectangle drawn at the zoom is not where it was drawn"
[ "$(differ "$SNAP" "$WORK/known.png")" -ge 600 ] || fail "the rectangle drawn at the zoom left too little"
xdotool key ctrl+z ctrl+1
sleep 0.5
xdotool windowsize --sync "$EDITOR" "$WIDTH" "$HEIGHT"
sleep 0.5
picture_on_screen "$BACKGROUND"
[ "${PW}x$PH" = 500x400 ] || fail "Ctrl+1 did not show the picture at 1:1 (${PW}x$PH)"
xdotool key ctrl+s   # the picture as it was: nothing left unsaved
sleep 0.5

note "it closes without asking once saved"
xdotool key Escape
wait_for 5 sh -c "! xdotool search --onlyvisible --name '^Editor - known.png\$' >/dev/null" ||
  fail "the editor did not close on Escape"

note "a 20,000 px tall picture opens, scrolls and saves"
# ImageMagick's policy here refuses pictures this tall: made and read back
# as raw RGB through ffmpeg.
raw_of() { ffmpeg -v error -y -i "$1" -f rawvideo -pix_fmt rgb24 "$2"; }
python3 - "$WORK/tall.rgb" <<'PY'
import sys
rows = bytearray()
for y in range(20000):
    # a gradient with a band of the background colour at the bottom
    c = (10, 200, 120) if y >= 19800 else (250 - y * 70 // 19800, 250 - y * 70 // 19800, 250)
    rows += bytes(c) * 600
open(sys.argv[1], "wb").write(rows)
PY
ffmpeg -v error -y -f rawvideo -pix_fmt rgb24 -s 600x20000 -i "$WORK/tall.rgb" -frames:v 1 "$WORK/tall.png" ||
  fail "cannot make the tall picture"
talvane_cli --edit "$WORK/tall.png"
wait_for 20 editor_window tall.png || fail "no editor window for the tall picture"
xdotool windowactivate --sync "$EDITOR" 2>/dev/null
sleep 0.5
xdotool key End
sleep 1
picture_on_screen "$BACKGROUND"
[ "$PW" = 600 ] && [ "$PH" = 200 ] || fail "End did not show the picture's bottom (${PW}x$PH seen)"
xdotool key f
drag $((PX + 50)) $((PY + 100)) $((PX + 550)) $((PY + 100))
save tall
[ "$(ffprobe -v error -show_entries stream=width,height -of csv=p=0 "$SNAP")" = 600,20000 ] ||
  fail "the tall picture saved as $(ffprobe -v error -show_entries stream=width,height -of csv=p=0 "$SNAP")"
raw_of "$SNAP" "$WORK/saved.rgb"
# The stroke 100 rows above the bottom, 500 wide: nothing else changed.
python3 - "$WORK/tall.rgb" "$WORK/saved.rgb" <<'PY' || fail "the tall picture's pen stroke is not where it was drawn alone"
import sys
a, b = open(sys.argv[1], "rb").read(), open(sys.argv[2], "rb").read()
row = 600 * 3
def changed(top, bottom):
    return sum(a[y * row + x * 3:y * row + x * 3 + 3] != b[y * row + x * 3:y * row + x * 3 + 3]
               for y in range(top, bottom) for x in range(600))
outside = a[:19880 * row] != b[:19880 * row] or a[19920 * row:] != b[19920 * row:]
stroke = changed(19880, 19920)
print("stroke pixels", stroke)
sys.exit(0 if not outside and stroke >= 500 else 1)
PY
# A stroke more, not saved: closing asks first.
drag $((PX + 50)) $((PY + 150)) $((PX + 300)) $((PY + 150))
xdotool key Escape
wait_for 5 message_box_shown || fail "closing with a stroke not saved asked nothing"
dismiss_message_box   # No: the editor stays
sleep 0.5
editor_window tall.png || fail "No closed the editor"
xdotool windowactivate --sync "$EDITOR" 2>/dev/null
xdotool key ctrl+s
sleep 1
xdotool key Escape
wait_for 5 sh -c "! xdotool search --onlyvisible --name '^Editor - tall.png\$' >/dev/null" ||
  fail "the saved tall picture's editor did not close"

note "pictures that cannot be opened are told at once"
head -c 300 "$WORK/known.png" >"$WORK/damaged.png"
mkdir "$WORK/folder.png"
for case in "missing.png|there is no such file" "damaged.png|it is damaged" "folder.png|it is a folder"; do
  file=${case%%|*} reason=${case#*|}
  talvane_cli --edit "$WORK/$file"
  wait_for 5 message_box_shown || fail "$file: no message"
  wait_for 5 grep -q "The picture $WORK/$file cannot be opened: $reason" "$LOG" ||
    fail "$file: the message does not say '$reason'"
  dismiss_message_box
  wait_for 5 window_gone "$BOX" || fail "$file: the message did not close"
done

note "--edit-clipboard"
talvane_cli --edit-clipboard
wait_for 5 message_box_shown || fail "no message about an empty clipboard"
grep -q "the clipboard holds no picture" "$LOG" || fail "the message does not say the clipboard holds no picture"
dismiss_message_box
wait_for 5 window_gone "$BOX"
# In the foreground (-quiet), so that its own process is the one ended.
xclip -quiet -selection clipboard -t image/png -i "$WORK/known.png" >/dev/null 2>&1 &
on_cleanup "kill $! 2>/dev/null"
sleep 0.5
talvane_cli --edit-clipboard
wait_for 10 editor_window 'Clipboard picture' || fail "--edit-clipboard opened no editor with the picture"
xdotool windowactivate --sync "$EDITOR" 2>/dev/null
save clipboard
[ "$(differ "$SNAP" "$WORK/known.png")" = 0 ] || fail "the clipboard's picture did not come through as it was"

kill -0 "$APP_PID" || fail "the program ended"
note "ok"
