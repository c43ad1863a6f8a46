#!/usr/bin/env bash
# Capture Text on Wayland, through the Screenshot portal's picture: from the
# tray menu, a region of known interface text dragged with the pointer
# leaves that text (lines and the paragraph break kept) on the Wayland
# clipboard; a QR code's region leaves its text; an empty region says there
# is no text.
source "$(dirname "$0")/lib.sh"
make_workdir
cp "$LUMIVEX_SOURCE_DIR/tests/wayland/picture_window.py" "$WORK/"

printf '%s\n%s\n\n%s' "Recording settings for the next movie" "Frames per second: 30 at 1280x720" \
  "Snapshots are saved as PNG files." >"$WORK/expected.txt"
LINK="https://lumivex.example.org/pair?code=42"
qrencode -s 5 -m 4 -o "$WORK/qr.png" "$LINK"
# Text at the left, the code at the right, empty ground below both.
convert -size 900x500 xc:'#f6f5f4' -font DejaVu-Sans -pointsize 15 -fill '#2e3436' \
  -annotate +16+28 "$(cat "$WORK/expected.txt")" "$WORK/qr.png" -geometry +600+10 -composite \
  "$WORK/scene.png"
chown "$SESSION_USER:" "$WORK"/*.png "$WORK/picture_window.py"
start_helper "$WORK/picture.log" python3 "$WORK/picture_window.py" "$WORK/scene.png"
CONTENT_PID=$HELPER_PID
wait_for 10 grep -q shown "$WORK/picture.log" || fail "the picture did not show: $(cat "$WORK/picture.log")"
wait_for 5 content_placed || fail "the picture is not at the top left corner"
start_watcher
start_app
wait_tray_item

clipboard_text() { as_session timeout 5 wl-paste --no-newline 2>/dev/null; }
clipboard_is() { [ "$(clipboard_text)" = "$1" ]; }

# copy_text_of <x1> <y1> <x2> <y2>: Capture Text from the menu over that region.
copy_text_of() {
  menu_click "Capture Text"
  sleep 1.5   # the overlay takes the screenshot and shows itself
  drag "$@"
}

note "known text"
copy_text_of 4 10 520 140
wait_for 15 clipboard_is "$(cat "$WORK/expected.txt")" ||
  fail "the clipboard holds '$(clipboard_text)', expected '$(cat "$WORK/expected.txt")'"

note "a QR code"
side=$(identify -format %w "$WORK/qr.png")
copy_text_of 600 10 $((600 + side)) $((10 + side))
wait_for 15 clipboard_is "$LINK" || fail "the clipboard holds '$(clipboard_text)', expected '$LINK'"
wait_app_dialog 10 0 Message || fail "the link was not offered"
keys -k Escape

note "an empty region"
copy_text_of 100 300 500 480
wait_for 15 grep -q "No text was found in the selection." "$WORK/home/.local/state/lumivex/talvane.log" ||
  fail "no message that there is no text"
clipboard_is "$LINK" || fail "the clipboard changed to '$(clipboard_text)' although nothing was read"
overlay_shown() { windows | awk -v pid="$APP_PID" -v w="$SCREEN_W" '$1 == pid && $5 >= w { f = 1 } END { exit !f }'; }
overlay_shown && fail "the overlay is still open under the message"
wait_app_dialog 10 0 Message || fail "the message is not shown"
sleep 0.3
# The test's keys reach a dialog but press no button: Escape closes it.
keys -k Escape
message_gone() { ! app_window 0 >/dev/null; }
wait_for 5 message_gone || fail "Escape did not close the message"

quit_via_menu || fail "the program did not end after Quit"
note "ok"
