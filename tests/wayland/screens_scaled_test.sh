#!/usr/bin/env bash
# On an output scaled by 2 the overlay works in the screen's own pixels: a
# region dragged over 160x100 of the desktop's (logical) pixels is 320x200
# screen pixels, and that is what Capture Region copies, with the content's
# colours on each side of the content's middle; Record Region records the
# dragged place. The desktop is the test's own, so that changing its scale
# disturbs no other test.
export LUMIVEX_WAYLAND_SIZE=2560x1440
source "$(dirname "$0")/own_desktop.sh" lumivex-wl-scaled
source "$(dirname "$0")/lib.sh"
as_session swaymsg output '*' scale 2 >/dev/null || fail "the output cannot be scaled"
make_workdir
[ "$SCREEN_W" -eq 1280 ] && [ "$SCREEN_H" -eq 720 ] ||
  fail "the scaled output is ${SCREEN_W}x$SCREEN_H desktop pixels, not 1280x720"
start_content "$SCREEN_W" "$SCREEN_H"
start_watcher
start_app
wait_tray_item

note "capture region: 160x100 desktop pixels across the content's middle (x = 640)"
menu_click "Capture Region"
sleep 1.5   # the overlay takes the screenshot and shows itself
drag 560 200 720 300
pointer move 640 250 click left sleep 80 click left
sleep 1
as_session timeout 5 wl-paste --type image/png >"$WORK/clip.png" || fail "no image/png on the clipboard"
read -r w h < <(identify -format '%w %h\n' "$WORK/clip.png") || fail "the clipboard's image/png is no picture"
note "clipboard picture: ${w}x${h}"
[ "$w" -eq 320 ] && [ "$h" -eq 200 ] || fail "the copied picture is ${w}x${h}, not the 320x200 screen pixels dragged"
left=$(colour_of "$WORK/clip.png" 120x160+20+20)
right=$(colour_of "$WORK/clip.png" 120x160+180+20)
colour_near "$right" "$GREEN" 12 || fail "the right half of the copy is $right, not green ($GREEN)"
colour_near "$left" "$RED" 12 || colour_near "$left" "$BLUE" 12 ||
  fail "the left half of the copy is $left, neither red ($RED) nor blue ($BLUE)"

note "record region: the dragged place"
menu_click "Record Region"
sleep 1.5
drag 480 200 800 440
press_start "Record Region"
sleep 3
stop_recording_and_wait
keys -k Escape
sleep 1
movie=$(the_movie)
assert_playable "$movie"
assert_content_halves "$movie" 1.5

quit_via_menu || fail "the program did not end after Quit"
note "ok"
