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
assert_content_halves "$movie" 1.5

quit_via_menu || fail "the program did not end after Quit"
note "ok"
