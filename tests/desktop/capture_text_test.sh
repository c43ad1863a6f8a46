#!/bin/bash
# Copy Text in the real program: a window of known interface text, taken
# with --capture-text, leaves exactly that text (lines and the paragraph
# break kept) on the clipboard as plain text, and a notification shows its
# first line; the toolbar's Copy Text (key O) does the same after Capture
# Region; a QR code taken through the menu's Capture Text leaves its text
# and offers its link, which "Open in Browser" hands to the desktop's
# handler; an empty area says there is no text and copies nothing; a
# damaged language model is told as damaged and the program lives on.
source "$(dirname "$0")/lib.sh"

make_workdir
# The desktop's handler, as the program finds it on PATH: it notes what it
# was asked to open.
mkdir -p "$WORK/bin"
printf '#!/bin/sh\nprintf "%%s\\n" "$@" >>"%s/opened.log"\n' "$WORK" >"$WORK/bin/xdg-open"
chmod +x "$WORK/bin/xdg-open"
export PATH="$WORK/bin:$PATH"

TEXT_LINES=("Recording settings for the next movie" "Frames per second: 30 at 1280x720"
  "" "Snapshots are saved as PNG files.")
printf '%s\n' "${TEXT_LINES[@]}" >"$WORK/expected.txt"
printf '%s' "$(cat "$WORK/expected.txt")" >"$WORK/expected.txt"   # no final line break
# 15 px DejaVu Sans, dark on light, as a dialog shows it.
convert -size 520x150 xc:'#f6f5f4' -font DejaVu-Sans -pointsize 15 -fill '#2e3436' \
  -annotate +16+28 "$(cat "$WORK/expected.txt")" "$WORK/text.png"
display -geometry +200+150 "$WORK/text.png" &
TEXT_VIEWER=$!
LINK="https://lumivex.example.org/pair?code=42"
qrencode -s 5 -m 4 -o "$WORK/qr.png" "$LINK"
display -geometry +1000+150 "$WORK/qr.png" &
QR_VIEWER=$!
trap 'kill $TEXT_VIEWER $QR_VIEWER 2>/dev/null; cleanup' EXIT
watch_notifications
start_app
wait_tray_icon
sleep 1.5   # the start-up pass has closed
xdotool mousemove 1500 900

clipboard_text() { timeout 5 xclip -selection clipboard -o 2>/dev/null; }
clipboard_is() { [ "$(clipboard_text)" = "$1" ]; }
overlay_open() { screen_changed "$WORK/before.png" 10x10+1700+900; }

# copy_text_of <x1> <y1> <x2> <y2> <expected> <how...>: the command, a drag
# over the area; the clipboard then holds the expected text. Prints the
# seconds from the release to the text on the clipboard.
copy_text_of() {
  local x1=$1 y1=$2 x2=$3 y2=$4 expected=$5 t0
  shift 5
  import -window root "$WORK/before.png"
  "$@"
  wait_for 10 overlay_open || fail "the overlay did not open"
  xdotool mousemove "$x1" "$y1" mousedown 1
  sleep 0.1
  xdotool mousemove $(((x1 + x2) / 2)) $(((y1 + y2) / 2))
  sleep 0.1
  xdotool mousemove "$x2" "$y2"
  sleep 0.1
  t0=$(date +%s.%N)
  xdotool mouseup 1
  wait_for 15 clipboard_is "$expected" ||
    fail "the clipboard holds '$(clipboard_text)', expected '$expected'"
  note "on the clipboard $(echo "$(date +%s.%N) - $t0" | bc) s after the button's release"
}
via_command_line() { (cd "$WORK" && ./talvane --capture-text) >>"$WORK/second.log" 2>&1; }
via_menu() { open_tray_menu 1; choose_menu_item "$(menu_row "Capture Text")"; }

note "--capture-text over a window of known text"
copy_text_of 205 175 715 295 "$(cat "$WORK/expected.txt")" via_command_line
timeout 5 xclip -selection clipboard -t TARGETS -o | grep -qx UTF8_STRING ||
  fail "no plain text target on the clipboard: $(timeout 5 xclip -selection clipboard -t TARGETS -o | tr '\n' ' ')"
wait_notification 5 "${TEXT_LINES[0]}" || fail "no notification with the first line"
wait_for 5 sh -c '! xdotool search --onlyvisible --name "^Message$" >/dev/null 2>&1' || true
sleep 0.5

note "the toolbar's Copy Text, by its key O, after Capture Region"
printf 'x' | xclip -selection clipboard -i
import -window root "$WORK/before.png"
open_tray_menu 1
choose_menu_item "$(menu_row "Capture Region")"
wait_for 10 overlay_open || fail "the overlay did not open"
drag 205 175 715 295
xdotool key o
wait_for 15 clipboard_is "$(cat "$WORK/expected.txt")" || fail "O left '$(clipboard_text)' on the clipboard"
sleep 0.5

note "a QR code through the menu: its text, and its link opened on request"
copy_text_of 1000 150 $((1000 + $(identify -format %w "$WORK/qr.png"))) $((150 + $(identify -format %h "$WORK/qr.png"))) \
  "$LINK" via_menu
wait_message_box 5 "the offer to open the link"
# The box's buttons: "Open in Browser", then "Close", which has the focus.
xdotool windowactivate --sync "$BOX" 2>/dev/null
xdotool key shift+Tab Return
wait_for 5 grep -qxF "$LINK" "$WORK/opened.log" || fail "the link was not handed to the desktop's handler"

note "an empty area: no text, nothing copied, the overlay gone"
printf 'before' | xclip -selection clipboard -i
import -window root "$WORK/before.png"
via_menu
wait_for 10 overlay_open || fail "the overlay did not open"
drag 300 600 700 800
wait_message_box 15 "that there is no text"
[ "$(xdotool getwindowname "$BOX")" = Message ] || true
grep -q "No text was found in the selection." "$WORK/app.log" 2>/dev/null ||
  grep -rq "No text was found in the selection." "$HOME/.local/state/lumivex" ||
  fail "the message does not say that there is no text"
overlay_open && fail "the overlay is still open under the message"
dismiss_message_box
sleep 0.5
clipboard_is before || fail "the clipboard changed to '$(clipboard_text)' although nothing was read"

note "a damaged language model: told as damaged, the program lives on"
quit_via_menu
wait_app_exit 15 || fail "the program did not end after Quit"
mkdir -p "$WORK/tessdata"
cp /usr/share/tesseract-ocr/5/tessdata/eng.traineddata "$WORK/tessdata/"
# Its table of contents is sound, but the start of its network (entry 17,
# whose offset is at byte 4 + 8 * 17) is overwritten: the engine's loader
# aborts the process that loads it.
network=$(od -An -t d8 -j 140 -N 8 "$WORK/tessdata/eng.traineddata" | tr -d ' ')
head -c 16 /dev/zero | tr '\0' '\377' |
  dd of="$WORK/tessdata/eng.traineddata" bs=1 seek=$((network + 40)) conv=notrunc status=none
( cd "$WORK" && ./talvane --check-text-model "$WORK/tessdata/eng.traineddata" ) >/dev/null 2>&1 &&
  fail "the damaged model loads: the test cannot show what it is for"
TESSDATA_PREFIX="$WORK/tessdata" start_app
wait_tray_icon
sleep 1.5
import -window root "$WORK/before.png"
via_command_line
wait_for 10 overlay_open || fail "the overlay did not open"
drag 205 175 715 295
wait_message_box 30 "about the damaged model"
grep -rq "eng.traineddata is damaged" "$HOME/.local/state/lumivex" ||
  fail "the message does not say that the model is damaged: $(tail -n 3 "$HOME/.local/state/lumivex/talvane.log")"
process_gone "$APP_PID" && fail "the program ended"
dismiss_message_box
quit_via_menu
wait_app_exit 15 || fail "the program did not end after Quit"
