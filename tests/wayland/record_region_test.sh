#!/usr/bin/env bash
# Record Region on Wayland: the region dragged in the overlay is cut from the
# shared monitor, so the movie shows that part of the screen and no other.
# The region straddles the content's two halves: its left half must come out
# red or blue and its right half green.
source "$(dirname "$0")/lib.sh"
make_workdir
start_content "$SCREEN_W" "$SCREEN_H"
start_watcher
start_app
wait_tray_item

menu_click "Record Region"
sleep 1.5   # the overlay takes the screenshot and shows itself
# 320x240 centred on the boundary between the halves (x = 640).
drag 480 200 800 440
press_start "Record Region"
sleep 3
stop_recording_and_wait
keys -k Escape
sleep 1

movie=$(the_movie)
note "movie: $movie"
assert_playable "$movie"
[ "$(stream_count "$movie" a)" -eq 1 ] || fail "no audio stream"
ffmpeg -v error -ss 1.5 -i "$movie" -frames:v 1 -y "$WORK/frame.png" || fail "cannot extract a frame"
read -r fw fh < <(identify -format '%w %h\n' "$WORK/frame.png")
box=$((fw / 8))x$((fh / 8))
left=$(colour_of "$WORK/frame.png" "$box+$((fw / 4 - fw / 16))+$((fh / 2 - fh / 16))")
right=$(colour_of "$WORK/frame.png" "$box+$((fw * 3 / 4 - fw / 16))+$((fh / 2 - fh / 16))")
note "frame (${fw}x${fh}): left $left, right $right"
colour_near "$right" "$GREEN" 30 || fail "the region's right half came out $right, not green ($GREEN)"
colour_near "$left" "$RED" 30 || colour_near "$left" "$BLUE" 30 ||
  fail "the region's left half came out $left, neither red ($RED) nor blue ($BLUE)"

quit_via_menu || fail "the program did not end after Quit"
note "ok"
