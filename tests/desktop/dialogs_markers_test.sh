#!/usr/bin/env bash
# The real program: a region dragged in the overlay opens the start dialog
# centred on the region; Start shows four 20x20 markers that stand 18 pixels
# outside the region's top and left edges and 1 pixel inside its right and
# bottom edges, undecorated windows the window manager does not manage
# (override-redirect), shown only once the take runs and the start dialog is
# gone; they blink red and green in step; "Stop Record" removes them. The
# start and stop dialogs carry the commands' names as titles.
source "$(dirname "$0")/lib.sh"
make_workdir

ROW_RECORD_REGION=$(menu_row "Record Region")
LEFT=300 TOP=200 RIGHT=700 BOTTOM=500   # the drag; the region is 400x300

four_markers() { [ "$(marker_frames | wc -l)" -eq 4 ]; }
no_markers() { [ "$(marker_frames | wc -l)" -eq 0 ]; }

start_app
wait_tray_icon
sleep 1.5  # the start-up pass of the overlay is still closing
no_markers || fail "markers before any recording"

open_tray_menu 1
choose_menu_item "$(menu_row record-region)"
sleep 1.5  # the overlay freezes the screen first
xdotool mousemove $LEFT $TOP mousedown 1
sleep 0.2
xdotool mousemove $(((LEFT + RIGHT) / 2)) $(((TOP + BOTTOM) / 2))
sleep 0.2
xdotool mousemove $RIGHT $BOTTOM
sleep 0.2
xdotool mouseup 1

# The overlay stays open (full screen) behind the start dialog, its parent.
start_dialog_active() { wait_app_dialog 1 300 && [ "$FW" -lt 1000 ]; }
wait_for 10 start_dialog_active || fail "the start dialog did not appear after the drag"
wait_app_dialog 1 300
frame_geometry "$DIALOG"
note "start dialog frame ${FW}x${FH} at $FX,$FY"
near $((FX + FW / 2)) $(((LEFT + RIGHT) / 2)) 12 || fail "start dialog not centred on the region"
near $((FY + FH / 2)) $(((TOP + BOTTOM) / 2)) 16 || fail "start dialog not centred on the region"
no_markers || fail "markers before Start"
[ "$(xdotool getwindowname "$DIALOG")" = "Record Region" ] ||
  fail "start dialog titled '$(xdotool getwindowname "$DIALOG")', expected 'Record Region'"
xdotool key Return
# The first marker comes after the start dialog has gone, with the movie begun.
for i in $(seq 1 100); do
  if [ "$(marker_frames | wc -l)" -gt 0 ]; then
    window_gone "$DIALOG" || fail "a marker appeared while the start dialog was still open"
    ls "$MOVIE_DIR" 2>/dev/null | grep -q '^Movie ' || fail "a marker appeared before the take began"
    break
  fi
  sleep 0.05
done

wait_for 10 four_markers || { marker_frames; fail "four markers did not appear"; }
for w in $(xdotool search --onlyvisible --classname talvane 2>/dev/null); do
  xwininfo -id "$w" 2>/dev/null | grep -q 'Width: 20$' || continue
  xwininfo -id "$w" | grep -q 'Override Redirect State: yes' ||
    fail "a marker is a window the window manager manages (and may decorate or move)"
done
# No frame of the window manager's: the marker's window is its 20x20 square.
expected=$(printf '%s\n' "$((LEFT - 18)),$((TOP - 18))" "$((RIGHT - 1)),$((TOP - 18))" \
  "$((LEFT - 18)),$((BOTTOM - 1))" "$((RIGHT - 1)),$((BOTTOM - 1))" | sort)
actual=$(marker_frames)
note "markers at: $(echo $actual)"
[ "$actual" = "$expected" ] || fail "markers at $(echo $actual), expected $(echo $expected)"

# The four markers show one colour at a time, whenever they are looked at
# (a colour lasts 1.5 s; samples every 0.4 s cover several changes).
colours_seen=""
for sample in 1 2 3 4 5 6 7 8 9 10; do
  import -window root "$WORK/markers.png"
  colours=$(for xy in $actual; do
    convert "$WORK/markers.png" -crop "1x1+$((${xy%,*} + 10))+$((${xy#*,} + 10))" -format '%[hex:p{0,0}]\n' info:
  done | sort -u)
  [ "$(echo "$colours" | wc -l)" -eq 1 ] || fail "the markers blink out of step: $(echo $colours)"
  colours_seen="$colours_seen $colours"
  sleep 0.4
done
[ "$(echo $colours_seen | tr ' ' '\n' | sort -u | wc -l)" -eq 2 ] || fail "the markers did not blink: $colours_seen"

stop_record_via_menu
wait_for 5 no_markers || fail "the markers outlived the recording"
wait_app_dialog 10 300 || fail "no stop dialog after a region recording"
[ "$(xdotool getwindowname "$DIALOG")" = "Stop Record" ] ||
  fail "stop dialog titled '$(xdotool getwindowname "$DIALOG")', expected 'Stop Record'"
xdotool key Return

quit_via_menu
wait_app_exit 15 || fail "the program did not end after Quit"
movie=$(the_movie)
note "movie: $movie"
note "ok"
