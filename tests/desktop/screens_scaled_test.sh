#!/usr/bin/env bash
# On a 3840x2160 screen that the toolkit scales by 2 (GDK_SCALE=2), regions
# are in the screen's own pixels: a drag over 800x500 pixels saves those
# 800x500 pixels, and Record Region over the same drag records that place at
# that size.
source "$(dirname "$0")/lib.sh"

ROW_CAPTURE_REGION=$(menu_row "Capture Region")
ROW_RECORD_REGION=$(menu_row "Record Region")
LEFT=1000 TOP=600 W=800 H=500   # the drag, in the screen's pixels
SIZE="${W}x$H"
AREA="$SIZE+$LEFT+$TOP"
FAR=200x200+300+1700   # screen far from the drag and the tray

make_workdir
SNAPS="$HOME/Pictures/Lumivex Screen Recorder"
use_private_display xvfb 3840x2160
[ "$(xdpyinfo | awk '/dimensions:/ { print $2 }')" = 3840x2160 ] || fail "the display is not 3840x2160"
show_blocks_on_root 3840 2160
write_preferences Resolution Source   # a movie of the region's own size
export GDK_SCALE=2
start_app
wait_tray_icon
sleep 1.5   # the start-up pass has closed

note "capture region: the dragged screen pixels, saved"
open_overlay "$ROW_CAPTURE_REGION" "$FAR"
drag "$LEFT" "$TOP" $((LEFT + W)) $((TOP + H))
xdotool key ctrl+s
wait_for 5 sh -c "ls '$SNAPS' 2>/dev/null | grep -q '^Snapshot - '" || fail "no snapshot saved"
SNAP=$(find "$SNAPS" -maxdepth 1 -name 'Snapshot - *')
GOT=$(identify -format '%wx%h' "$SNAP")
[ "$GOT" = "$SIZE" ] || fail "a drag over $SIZE screen pixels saved a ${GOT} picture"
convert "$WORK/before.png" -crop "$AREA" +repage "$WORK/expected.png"
DIFF=$(compare -metric AE "$SNAP" "$WORK/expected.png" null: 2>&1)
[ "$DIFF" = 0 ] || fail "the snapshot differs from the screen's $AREA in $DIFF pixels ($(shows_blocks "$SNAP" "$LEFT" "$TOP" "$W" "$H"))"

note "record region: the dragged place at its size"
open_overlay "$ROW_RECORD_REGION" "$FAR"
drag "$LEFT" "$TOP" $((LEFT + W)) $((TOP + H))
# The overlay stays open (full screen) behind the start dialog, its parent.
start_dialog_active() { wait_app_dialog 1 300 && [ "$FW" -lt 3000 ]; }
wait_for 10 start_dialog_active || fail "the start dialog did not appear after the drag"
record_briefly_and_quit
GOT=$(video_size "$MOVIE")
[ "$GOT" = "$SIZE" ] || fail "Record Region over $SIZE screen pixels made a $GOT movie"
ffmpeg -v error -ss 1 -i "$MOVIE" -frames:v 1 "$WORK/frame.png" || fail "cannot extract a frame"
WRONG=$(shows_blocks "$WORK/frame.png" "$LEFT" "$TOP" "$W" "$H") || fail "the movie does not show the region: $WRONG"
note "ok"
