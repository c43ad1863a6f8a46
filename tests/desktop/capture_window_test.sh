#!/bin/bash
# "Capture Window" picks the frame rectangle of the window under the pointer
# (copied by a double click, bright and pixel for pixel), also after that
# window moved and changed size while the overlay was open; "Capture Screen"
# shows its toolbar 10 px from the right and 30 px from the bottom and saves
# the whole screen.
source "$(dirname "$0")/lib.sh"

ROW_CAPTURE_SCREEN=$(menu_row "Capture Screen")
ROW_CAPTURE_WINDOW=$(menu_row "Capture Window")

make_workdir
SNAPS="$HOME/Pictures/Lumivex Screen Recorder"
convert -size 400x300 xc:'rgb(60,160,220)' -fill 'rgb(250,250,250)' -draw 'rectangle 40,40 200,120' \
  "$WORK/window.png"
display -title lumivex-target -geometry +300+200 "$WORK/window.png" &
VIEWER=$!
trap 'kill $VIEWER 2>/dev/null; cleanup' EXIT
start_app
wait_tray_icon
wait_for 10 xdotool search --onlyvisible --name lumivex-target || fail "the test window did not appear"
sleep 1.5

TARGET=$(xdotool search --onlyvisible --name lumivex-target | head -1)
# The client's absolute position (xdotool reports the frame's offset there).
X=$(xwininfo -id "$TARGET" | awk '/Absolute upper-left X/ { print $NF }')
Y=$(xwininfo -id "$TARGET" | awk '/Absolute upper-left Y/ { print $NF }')
WIDTH=$(xwininfo -id "$TARGET" | awk '/Width:/ { print $NF }')
HEIGHT=$(xwininfo -id "$TARGET" | awk '/Height:/ { print $NF }')
read -r FL FR FT FB <<<"$(xprop -id "$TARGET" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')"
FRAME_X=$((X - FL)); FRAME_Y=$((Y - FT)); FRAME_W=$((WIDTH + FL + FR)); FRAME_H=$((HEIGHT + FT + FB))
note "test window frame ${FRAME_W}x$FRAME_H+$FRAME_X+$FRAME_Y"
CX=$((X + WIDTH / 2)); CY=$((Y + HEIGHT / 2))   # (the tray helpers reuse X and Y)

note "capture window: the frame rectangle under the pointer"
import -window root "$WORK/before.png"
open_tray_menu 1
choose_menu_item "$ROW_CAPTURE_WINDOW"
sleep 0.8
xdotool mousemove $((CX - 5)) $((CY - 5)); sleep 0.2
xdotool mousemove "$CX" "$CY"; sleep 0.3
xdotool click 1; sleep 0.5
xdotool click --repeat 2 --delay 80 1; sleep 0.8
timeout 5 xclip -selection clipboard -t image/png -o >"$WORK/window-copy.png" || fail "no image/png on the clipboard"
SIZE=$(identify -format '%wx%h' "$WORK/window-copy.png")
[ "$SIZE" = "${FRAME_W}x$FRAME_H" ] || fail "picked ${SIZE}, the window's frame is ${FRAME_W}x$FRAME_H"
convert "$WORK/before.png" -crop "${FRAME_W}x$FRAME_H+$FRAME_X+$FRAME_Y" +repage "$WORK/expected.png"
DIFF=$(compare -metric AE "$WORK/window-copy.png" "$WORK/expected.png" null: 2>&1)
[ "$DIFF" = "0" ] || fail "the copied window differs from the screen in $DIFF pixels"

note "capture window: a window moved and resized under the open overlay is picked where it is now"
open_tray_menu 1
choose_menu_item "$ROW_CAPTURE_WINDOW"
sleep 0.8
# Picked once where it was, so that the overlay has listed the windows.
xdotool mousemove $((CX - 5)) $((CY - 5)); sleep 0.2
xdotool mousemove "$CX" "$CY"; sleep 0.3
xdotool windowsize "$TARGET" 300 220 windowmove "$TARGET" 1000 560
sleep 0.8
X2=$(xwininfo -id "$TARGET" | awk '/Absolute upper-left X/ { print $NF }')
Y2=$(xwininfo -id "$TARGET" | awk '/Absolute upper-left Y/ { print $NF }')
W2=$(xwininfo -id "$TARGET" | awk '/Width:/ { print $NF }')
H2=$(xwininfo -id "$TARGET" | awk '/Height:/ { print $NF }')
[ "$X2" -gt $((FRAME_X + FRAME_W)) ] && [ "$W2" -ne "$WIDTH" ] || fail "the test window did not move and resize (${W2}x$H2+$X2+$Y2)"
note "test window now ${W2}x$H2+$X2+$Y2"
xdotool mousemove $((X2 + W2 / 2 - 5)) $((Y2 + H2 / 2 - 5)); sleep 0.2
xdotool mousemove $((X2 + W2 / 2)) $((Y2 + H2 / 2)); sleep 0.3
xdotool click 1; sleep 0.5
xdotool click --repeat 2 --delay 80 1; sleep 0.8
timeout 5 xclip -selection clipboard -t image/png -o >"$WORK/moved-copy.png" || fail "no image/png on the clipboard"
SIZE=$(identify -format '%wx%h' "$WORK/moved-copy.png")
EXPECTED="$((W2 + FL + FR))x$((H2 + FT + FB))"
[ "$SIZE" = "$EXPECTED" ] || fail "picked $SIZE after the window moved; its frame is now $EXPECTED"

note "capture screen: toolbar at the bottom right, whole screen saved"
xdotool mousemove 960 540
import -window root "$WORK/before.png"
open_tray_menu 1
choose_menu_item "$ROW_CAPTURE_SCREEN"
sleep 1
import -window root "$WORK/screen.png"
# Only the toolbar differs from black in the screen's bottom right corner.
read -r TB_W TB_H TB_X TB_Y <<<"$(convert "$WORK/screen.png" -crop 900x200+1020+880 +repage -trim \
  -format '%w %h %X %Y' info:)"
TB_X=$((1020 + ${TB_X#+})); TB_Y=$((880 + ${TB_Y#+}))
note "toolbar at $TB_X,$TB_Y size ${TB_W}x$TB_H"
[ $((TB_X + TB_W)) -eq 1910 ] || fail "the toolbar ends at x=$((TB_X + TB_W)), not 10 px from the right"
[ $((TB_Y + TB_H)) -eq 1050 ] || fail "the toolbar ends at y=$((TB_Y + TB_H)), not 30 px from the bottom"
click_tool "$BTN_SAVE"
wait_for 5 sh -c "ls '$SNAPS' | grep -q '^Snapshot - '" || fail "no snapshot saved"
SNAP=$(find "$SNAPS" -maxdepth 1 -name 'Snapshot - *.bmp')
[ "$(identify -format '%wx%h' "$SNAP")" = "1920x1080" ] || fail "the screen snapshot is not 1920x1080"
DIFF=$(compare -metric AE "$SNAP" "$WORK/before.png" null: 2>&1)
[ "$DIFF" -lt 2000 ] || fail "the screen snapshot differs from the screen in $DIFF pixels"
kill -0 "$APP_PID" || fail "the program ended"
note "ok"
