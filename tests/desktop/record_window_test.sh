#!/usr/bin/env bash
# "Record Window": a window picked in the overlay is recorded and followed
# as it moves, its corner markers with it; closing it mid-recording neither crashes the program nor
# loses the movie, and the user is told at once. A record command during the
# recording asks whether to stop it; "No" lets it go on.
source "$(dirname "$0")/lib.sh"
make_workdir

ROW_RECORD_WINDOW=$(menu_row "Record Window")
xsetroot -solid '#000000'
xmessage -title lumivex-followed -geometry 300x200+500+300 -bg '#30c050' -fg '#30c050' "followed window" &
target_pid=$!
on_cleanup 'kill $target_pid 2>/dev/null'
wait_for 10 xdotool search --onlyvisible --name "^lumivex-followed$" || fail "the test window did not appear"
target=$(xdotool search --onlyvisible --name "^lumivex-followed$" | head -1)

# The markers stand 18 pixels outside the window frame's top-left corner and
# 1 pixel inside its bottom-right one (give or take a pixel of frame).
markers_around_target() {
  local frames first last
  frames=$(marker_frames)
  [ "$(wc -l <<<"$frames")" -eq 4 ] || return 1
  frame_geometry "$target" || return 1
  first=$(head -1 <<<"$frames") last=$(tail -1 <<<"$frames")
  near "${first%,*}" $((FX - 18)) 2 && near "${first#*,}" $((FY - 18)) 2 &&
    near "${last%,*}" $((FX + FW - 1)) 2 && near "${last#*,}" $((FY + FH - 1)) 2
}

watch_notifications
start_app
wait_tray_icon
sleep 1.5  # the start-up pass of the overlay is still closing
open_tray_menu 1
choose_menu_item "$ROW_RECORD_WINDOW"
sleep 1.5
xdotool mousemove 650 400
sleep 0.3
xdotool mousemove 652 402
sleep 0.3
xdotool click 1
press_start_if_dialog
wait_for 10 markers_around_target || fail "no markers around the window: $(echo $(marker_frames))"
sleep 2
xdotool windowmove "$target" 1100 600
wait_for 5 markers_around_target ||
  fail "the markers did not follow the window: $(echo $(marker_frames)), frame at $FX,$FY ${FW}x$FH"
sleep 1.5
# The frame keeps showing the window: green on the whole, wherever it is.
kill "$target_pid"
sleep 2
kill -0 "$APP_PID" 2>/dev/null || fail "the program ended when the followed window closed"
wait_notification 5 "The recorded window was closed" || fail "the user was not told that the window closed"

open_tray_menu 1
choose_menu_item "$ROW_RECORD_WINDOW"
wait_message_box 5 "about the recording that runs"
dismiss_message_box   # "No" is the default: the recording goes on
wait_for 5 window_gone "$BOX" || fail "the question did not close"
sleep 0.5
no_overlay() { ! xdotool search --onlyvisible --classname talvane getwindowgeometry %@ 2>/dev/null | grep -q 'Geometry: 1920x1080'; }
no_overlay || fail "a record command during a recording opened the overlay"
stop_recording_and_wait
finish_stop_dialog

movie=$(the_movie)
assert_playable "$movie"
green_at() {  # mean colour of a frame at <second>, as "r g b"
  ffmpeg -v error -ss "$1" -i "$movie" -frames:v 1 -y "$WORK/f.png" &&
    colour_of "$WORK/f.png" 60%x60%+20%+20%
}
read -r r g b < <(green_at 1)
note "before the move: $r $g $b"
near "$g" 192 40 && [ "$r" -lt 100 ] || fail "the frame does not show the window before the move"
read -r r g b < <(green_at 3.5)
note "after the move: $r $g $b"
near "$g" 192 40 && [ "$r" -lt 100 ] || fail "the frame lost the window after it moved"

quit_via_menu
wait_app_exit 15 || fail "the program did not end after Quit"
note "ok"
