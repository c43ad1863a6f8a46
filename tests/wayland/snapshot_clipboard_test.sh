#!/usr/bin/env bash
# "Capture Region" on Wayland: from the tray menu, a region dragged with the
# pointer over known content and copied with a double click (the overlay's
# copy gesture) is on the Wayland clipboard as image/png, of the dragged
# size and with the content's colour.
source "$(dirname "$0")/lib.sh"
make_workdir
start_content "$SCREEN_W" "$SCREEN_H"
start_watcher
start_app
wait_tray_item

# Over the green right half of the content: 240x160 from (800,200).
menu_click "Capture Region"
sleep 1.5   # the overlay takes the screenshot and shows itself
drag 800 200 1040 360
pointer move 920 280 click left sleep 80 click left
sleep 1

types=$(as_session timeout 5 wl-paste --list-types 2>&1) || fail "nothing on the clipboard: $types"
note "clipboard offers: $(tr '\n' ' ' <<<"$types")"
grep -qx 'image/png' <<<"$types" || fail "no image/png on the clipboard"
as_session timeout 5 wl-paste --type image/png >"$WORK/clip.png" || fail "cannot read image/png from the clipboard"
read -r w h < <(identify -format '%w %h\n' "$WORK/clip.png") || fail "the clipboard's image/png is no picture"
note "clipboard picture: ${w}x${h}"
near "$w" 240 1 && near "$h" 160 1 || fail "the clipboard picture is ${w}x${h}, not 240x160"
colour=$(colour_of "$WORK/clip.png" "$((w - 20))x$((h - 20))+10+10")
colour_near "$colour" "$GREEN" 12 || fail "the clipboard picture is $colour, not the content's green ($GREEN)"

quit_via_menu || fail "the program did not end after Quit"
note "ok"
