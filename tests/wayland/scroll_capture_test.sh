#!/usr/bin/env bash
# "Capture Scrolling" on sway, where no program may send input to others:
# the region dragged over a window of known blocks (a fixed header and
# footer around a page that scrolls, scroll_page.py) is captured from the
# screen cast while the test scrolls the page with the compositor's keyboard
# (Down, 40% of the page's window a press), and "Capture Scrolling" chosen again in the tray ends it. The
# tall picture opens in the editor; saved with Ctrl+S it is exactly the
# whole content.
# (The headless output has no cursor plane: sway draws the pointer into the
# pictures it shares whatever the cast asks, so the pointer is kept off the
# area and the page scrolled by keys, not by the wheel under the pointer.)
source "$(dirname "$0")/lib.sh"
make_workdir
cp "$LUMIVEX_SOURCE_DIR/tests/wayland/scroll_page.py" "$WORK/"
chmod a+r "$WORK/scroll_page.py"
WIDTH=600 VIEW=360
python3 "$WORK/scroll_page.py" "$WIDTH" "$VIEW" --expected "$WORK/expected.ppm" || fail "no expected picture"
convert "$WORK/expected.ppm" "$WORK/expected.png"
TALL=$(identify -format '%h' "$WORK/expected.png")
SNAPS="$WORK/home/Pictures/Lumivex Screen Recorder"
{
  echo '<?xml version="1.0" encoding="utf-8"?><plist version="1.0"><dict><key>Preferences</key><dict>'
  echo '<key>SnapshotFormat</key><string>png</string></dict></dict></plist>'
} >"$WORK/config.plist"
chown "$SESSION_USER:" "$WORK/config.plist" "$WORK/expected.ppm" "$WORK/expected.png"

start_helper "$WORK/page.log" python3 "$WORK/scroll_page.py" "$WIDTH" "$VIEW"
wait_for 10 grep -q shown "$WORK/page.log" || fail "the page window did not show: $(cat "$WORK/page.log")"
page_placed() { windows | awk -v pid="$HELPER_PID" '$1 == pid && $3 == 0 && $4 == 0 { f = 1 } END { exit !f }'; }
wait_for 5 page_placed || fail "the page window is not at the top left corner"
# The page takes the keys; the pointer leaves it.
pointer move 300 200 click left sleep 200 move 1100 650
start_watcher
start_app
wait_tray_item

note "the region over the page window, then scrolled by hand through the compositor"
menu_click "Capture Scrolling"
sleep 1.5   # the overlay takes the screenshot and shows itself
HEIGHT=$((40 + VIEW + 24))
drag 0 0 "$WIDTH" "$HEIGHT"
pointer move 1100 650
# The desktop shares the screen; the capture's first picture settles.
LOG="$WORK/home/.local/state/lumivex/talvane.log"
wait_for 15 grep -q "scrolling capture: scrolled by hand" "$LOG" ||
  fail "the capture did not start scrolled by hand: $(tail -n 3 "$LOG" 2>/dev/null)"
sleep 1
for ((press = 0; press < 16; press++)); do
  keys -k Down
  sleep 0.4
done
wait_for 5 grep -q "offset $((TALL - 64 - VIEW))" "$WORK/page.log" ||
  fail "the keys did not scroll the page to its end: $(tail -n 1 "$WORK/page.log")"
sleep 1
menu_click "Capture Scrolling"   # again: the capture ends
editor_shown() { windows | awk -v pid="$APP_PID" '$1 == pid && $0 ~ /Editor - Scrolling capture/ { f = 1 } END { exit !f }'; }
wait_for 20 editor_shown || fail "no editor with the capture"
sleep 1
keys -M ctrl -k s -m ctrl
wait_for 10 sh -c "ls '$SNAPS'/Snapshot*.png >/dev/null 2>&1" || fail "Ctrl+S in the editor saved nothing"
SNAP=$(ls -t "$SNAPS"/Snapshot*.png | head -1)
size=$(identify -format '%wx%h' "$SNAP")
note "saved $size"
[ "$size" = "${WIDTH}x$TALL" ] || fail "the capture is $size, not the whole content (${WIDTH}x$TALL)"
differ=$(compare -metric AE "$SNAP" "$WORK/expected.png" null: 2>&1)
[ "$differ" = 0 ] || fail "$differ pixels of the capture differ from the content"
quit_via_menu || fail "the program did not end after Quit"
note "ok"
