#!/usr/bin/env bash
# Two 1920x1080 monitors side by side (DUMMY0, the primary, at 0,0; DUMMY1 at
# 1920,0), the tray on the right one, where the pointer is when a command is
# chosen from its menu:
# - a region dragged across the seam is captured whole, from both monitors;
# - Capture Screen saves the right monitor, 1920x1080;
# - Record Screen opens its start dialog centred on the right monitor and
#   records that monitor, 1920x1080.
source "$(dirname "$0")/lib.sh"

ROW_CAPTURE_SCREEN=$(menu_row "Capture Screen")
ROW_CAPTURE_REGION=$(menu_row "Capture Region")
LEFT=1700 TOP=400 W=500 H=300   # the drag, across the seam at x=1920
RIGHT_MONITOR=1920x1080+1920+0

make_workdir
SNAPS="$HOME/Pictures/Lumivex Screen Recorder"
use_private_display two-monitors 1
xrandr --listmonitors | grep -q ' 1920/[0-9]*x1080/[0-9]*+1920+0 ' ||
  fail "no monitor at 1920,0: $(xrandr --listmonitors)"
show_blocks_on_root 3840 1080
write_preferences Resolution Source   # a movie of the screen's own size
start_app
wait_tray_icon
eval "$(xdotool getwindowgeometry --shell "$TRAY")"
[ "$X" -ge 1920 ] || fail "the tray icon is at $X,$Y, not on the right monitor"
sleep 1.5   # the start-up pass has closed

# new_snapshot <n>: waits for the n-th saved snapshot; sets SNAP to it.
new_snapshot() {
  wait_for 5 sh -c "[ \$(find '$SNAPS' -maxdepth 1 -name 'Snapshot - *' | wc -l) -ge $1 ]" ||
    fail "no snapshot saved"
  SNAP=$(find "$SNAPS" -maxdepth 1 -name 'Snapshot - *' | sort | tail -1)
}

# same_as_screen <picture> <WxH+X+Y> <allowed differing pixels>
same_as_screen() {
  local size=${2%%+*} got diff
  got=$(identify -format '%wx%h' "$1")
  [ "$got" = "$size" ] || fail "the picture is $got, not $size (of the screen's $2)"
  convert "$WORK/before.png" -crop "$2" +repage "$WORK/expected.png"
  diff=$(compare -metric AE "$1" "$WORK/expected.png" null: 2>&1)
  [ "$diff" -le "$3" ] || fail "the picture differs from the screen's $2 in $diff pixels"
}

note "capture region across the seam: both halves"
open_overlay "$ROW_CAPTURE_REGION" 200x200+3000+700   # under the pointer
screen_changed "$WORK/before.png" 200x200+200+700 || fail "the overlay does not cover the left monitor"
drag "$LEFT" "$TOP" $((LEFT + W)) $((TOP + H))
xdotool key ctrl+s
new_snapshot 1
same_as_screen "$SNAP" "${W}x$H+$LEFT+$TOP" 0

note "capture screen: the monitor under the pointer"
import -window root "$WORK/before.png"
open_tray_menu 1
choose_menu_item "$ROW_CAPTURE_SCREEN"
wait_app_dialog 10 1900 || fail "the overlay did not open"
xdotool key ctrl+s
new_snapshot 2
# The toolbar is not saved; the tray icon may have changed its look.
same_as_screen "$SNAP" "$RIGHT_MONITOR" 2000

note "record screen: the start dialog and the movie on the monitor under the pointer"
open_tray_menu 1
choose_menu_item "$ROW_RECORD_SCREEN"
wait_app_dialog 10 300 || fail "the start dialog did not appear"
frame_geometry "$DIALOG"
note "start dialog frame ${FW}x$FH at $FX,$FY"
# Centred on the right monitor. The toolkit centres before the window manager
# adds its frame, so allow that much.
near $((FX + FW / 2)) 2880 12 && near $((FY + FH / 2)) 540 16 ||
  fail "the start dialog (${FW}x$FH at $FX,$FY) is not centred on the right monitor"
record_briefly_and_quit
GOT=$(video_size "$MOVIE")
[ "$GOT" = 1920x1080 ] || fail "Record Screen made a $GOT movie, not one of the 1920x1080 monitor"
ffmpeg -v error -ss 1 -i "$MOVIE" -frames:v 1 "$WORK/frame.png" || fail "cannot extract a frame"
WRONG=$(shows_blocks "$WORK/frame.png" 1920 0 1920 1080) || fail "the movie does not show the right monitor: $WRONG"
note "ok"
