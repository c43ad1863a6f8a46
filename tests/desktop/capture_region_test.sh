#!/bin/bash
# "Capture Region" in the real program: a dragged region is saved with its
# size and the bright, undimmed screen pixels; the toolbar sits right under
# it; the line tool draws red into the saved file; a double click puts an
# image/png of the region on the clipboard; Escape outputs nothing; saved
# files appear whole; a save that cannot be written says so with the
# system's reason, leaves nothing behind and keeps the overlay open.
source "$(dirname "$0")/lib.sh"

ROW_CAPTURE_REGION=$(menu_row "Capture Region")

snapshot_count() { find "$SNAPS" -maxdepth 1 -name 'Snapshot - *.bmp' 2>/dev/null | wc -l; }

start_region_capture() {
  open_tray_menu 1
  choose_menu_item "$ROW_CAPTURE_REGION"
  sleep 0.8
}

# A large window of one colour with a pattern in its upper left part, so
# that the toolbar below the selection lies on one colour too.
make_workdir
SNAPS="$HOME/Pictures/Lumivex Screen Recorder"
convert -size 1000x800 xc:'rgb(200,180,60)' -fill 'rgb(0,0,255)' -draw 'rectangle 150,150 250,250' \
  -fill 'rgb(0,200,0)' -draw 'line 100,300 420,120' "$WORK/scene.png"
display -geometry +100+100 "$WORK/scene.png" &
VIEWER=$!
trap 'kill $VIEWER 2>/dev/null; cleanup' EXIT
watch_file_writes "$SNAPS"
start_app_bound_by_permissions
wait_tray_icon
sleep 1.5   # the start-up pass has closed

note "drag and save"
import -window root "$WORK/before.png"
start_region_capture
drag 500 260 800 460
find_toolbar 980x250+110+464
note "toolbar at $TB_X,$TB_Y size ${TB_W}x$TB_H"
# Right under the selection (a 5 px gap for the frame and handles), ending
# where the selection ends.
[ "$TB_Y" -eq 465 ] && [ $((TB_X + TB_W)) -eq 800 ] ||
  fail "the toolbar is at $TB_X,$TB_Y (${TB_W} wide), not right under the selection ending at 800,460"
click_tool "$BTN_SAVE"
wait_for 5 sh -c "[ \$(find '$SNAPS' -maxdepth 1 -name 'Snapshot - *.bmp' | wc -l) -eq 1 ]" || { import -window root "$WORK/fail.png"; fail "no snapshot saved"; }
SNAP=$(find "$SNAPS" -maxdepth 1 -name 'Snapshot - *.bmp')
[[ "$(basename "$SNAP")" =~ ^Snapshot\ -\ [0-9]{8}\ [0-9]{6}\.bmp$ ]] || fail "bad snapshot name: $SNAP"
[ "$(identify -format '%wx%h' "$SNAP")" = "300x200" ] || fail "snapshot is $(identify -format '%wx%h' "$SNAP"), not 300x200"
convert "$WORK/before.png" -crop 300x200+500+260 +repage "$WORK/expected.png"
DIFF=$(compare -metric AE "$SNAP" "$WORK/expected.png" null: 2>&1)
[ "$DIFF" = "0" ] || fail "the snapshot differs from the screen in $DIFF pixels (dimmed or shifted)"

note "line tool draws red into the saved picture"
start_region_capture
drag 500 260 800 460
find_toolbar 980x250+110+464
click_tool "$BTN_LINE"
drag 550 300 750 300
sleep 0.5
click_tool "$BTN_SAVE"
wait_for 5 sh -c "[ \$(find '$SNAPS' -maxdepth 1 -name 'Snapshot - *.bmp' | wc -l) -eq 2 ]" || fail "no second snapshot"
SNAP2=$(find "$SNAPS" -maxdepth 1 -name 'Snapshot - *.bmp' -newer "$SNAP")
RED=$(convert "$SNAP2" -fill black +opaque 'rgb(255,0,0)' -fill white -opaque 'rgb(255,0,0)' \
  -format '%[fx:round(mean*w*h)]' info:)
[ "$RED" -ge 150 ] || fail "the line left only $RED red pixels in the snapshot"
appeared_whole "Snapshot - "

note "a double click copies the region as image/png"
start_region_capture
drag 500 260 800 460
xdotool mousemove 650 360 click --repeat 2 --delay 80 1
sleep 0.8
timeout 5 xclip -selection clipboard -t TARGETS -o | grep -qx 'image/png' || fail "no image/png on the clipboard"
SIZE=$(timeout 5 xclip -selection clipboard -t image/png -o | identify -format '%wx%h' -)
[ "$SIZE" = "300x200" ] || fail "the clipboard picture is $SIZE, not 300x200"

dimmed_at() {  # dimmed_at x y: the screen pixel there is the dimmed black of the overlay
  [ "$(convert "$(import -window root "$WORK/probe.png"; echo "$WORK/probe.png")" -crop "1x1+$1+$2" \
      -format '%[fx:int(255*r)],%[fx:int(255*g)],%[fx:int(255*b)]' info:)" = "19,5,3" ]
}

note "Escape outputs nothing"
COUNT=$(snapshot_count)
start_region_capture
drag 500 260 800 460
dimmed_at 100 1000 || fail "the overlay is not shown"
xdotool key Escape
sleep 0.5
dimmed_at 100 1000 && fail "Escape did not close the overlay"
[ "$(snapshot_count)" = "$COUNT" ] || fail "Escape saved a snapshot"

note "a save that cannot be written is reported with the reason and the overlay stays"
mv "$SNAPS" "$SNAPS.kept"
while read -r folder reason; do
  case "$folder" in
    blocked) echo "not a folder" >"$SNAPS" ;;
    read-only) mkdir "$SNAPS" && chmod 555 "$SNAPS" ;;
  esac
  start_region_capture
  drag 500 260 800 460
  find_toolbar 980x250+110+464
  click_tool "$BTN_SAVE"
  wait_message_box 5 "$folder: about the failed save"
  # The message is in the program's output too.
  grep -F "The snapshot could not be saved as $SNAPS/Snapshot - " "$WORK/app.log" | grep -qF ": $reason." ||
    fail "$folder: the message does not give the reason '$reason'"
  # Over the overlay the box loses the first key press it is sent (a fault
  # of its own, left for now), so Return is pressed until it closes.
  for attempt in 1 2 3; do
    dismiss_message_box
    wait_for 2 window_gone "$BOX" && break
  done
  window_gone "$BOX" || fail "$folder: the message did not close"
  dimmed_at 100 1000 || fail "$folder: the overlay closed after a failed save"
  click_tool "$BTN_CLOSE"
  dimmed_at 100 1000 && fail "$folder: the overlay did not close"
  case "$folder" in
    blocked) [ "$(cat "$SNAPS")" = "not a folder" ] || fail "the blocking file was replaced" ;;
    read-only) [ -z "$(ls -A "$SNAPS")" ] || fail "the failed save left $(ls -A "$SNAPS")" ;;
  esac
  chmod -R u+w "$SNAPS" && rm -rf "$SNAPS"
done <<CASES
blocked Not a directory
read-only Permission denied
CASES
kill -0 "$APP_PID" || fail "the program ended"
note "ok"
