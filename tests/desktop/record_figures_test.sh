#!/usr/bin/env bash
# A take seen while it runs, and where it went. The tray icon's tooltip shows
# the movie's length and its file's size so far, both rising while the take
# runs and standing still while it is paused (and then says "paused"), and a
# sound line ("silent": nothing plays into the sound server); a microphone
# silent for the first 5 s is told by a notification while the take goes
# on. The stop dialog shows the movie's folder and size, and a notification
# names the saved movie. The tooltip and the dialog are read by OCR.
source "$(dirname "$0")/lib.sh"
make_workdir
# The desktop is black again for the tests after this one.
on_cleanup "xsetroot -solid black"

# figures_of <tooltip text>: "<seconds> <bytes> <paused: 0 or 1>" of its
# first line ("...: recording, 00:00:05, 193 kB"), read leniently (OCR).
figures_of() {
  python3 - "$1" <<'PY'
import re, sys
text = sys.argv[1]
m = re.search(r"recording\s*(paused)?\s*[,.]\s*(\d\d)\s*[:.]\s*(\d\d)\s*[:.]\s*(\d\d)\s*[,.]\s*"
              r"(\d+(?:[.,]\d)?)\s*(bytes|[kK]B|MB)", text)
if not m:
    sys.exit(1)
scale = {"bytes": 1, "kB": 1000, "KB": 1000, "MB": 1000000}[m.group(6)]
seconds = int(m.group(2)) * 3600 + int(m.group(3)) * 60 + int(m.group(4))
print(seconds, int(float(m.group(5).replace(",", ".")) * scale), 1 if m.group(1) else 0)
PY
}

# read_figures <name>: SECONDS BYTES PAUSED of the tooltip now; its text and
# picture are kept as $WORK/<name>.txt and .png.
read_figures() {
  local text figures
  for attempt in 1 2 3; do
    text=$(tray_tooltip "$WORK/$1.png") && figures=$(figures_of "$text") && break
    figures=""
    sleep 0.5
  done
  printf '%s\n' "$text" >"$WORK/$1.txt"
  [ -n "$figures" ] || fail "the tooltip shows no length and size: '$(tr '\n' '|' <<<"$text")'"
  read -r SECONDS_SHOWN BYTES_SHOWN PAUSED_SHOWN <<<"$figures"
  note "$1: ${SECONDS_SHOWN}s, $BYTES_SHOWN bytes, paused $PAUSED_SHOWN ($(head -1 <<<"$text"))"
}

xsetroot -solid '#3a6ea5'
watch_notifications
start_app
wait_tray_icon
sleep 1.5  # the start-up pass has closed
record_screen_via_menu

sleep 2
read_figures running1
s1=$SECONDS_SHOWN b1=$BYTES_SHOWN
[ "$PAUSED_SHOWN" = 0 ] || fail "a running take reads as paused"
grep -qi 'sound: *silent' "$WORK/running1.txt" || fail "no 'Sound: silent' line: $(tr '\n' '|' <"$WORK/running1.txt")"
sleep 3
read_figures running2
[ "$SECONDS_SHOWN" -gt "$s1" ] || fail "the length did not rise: ${s1}s, then ${SECONDS_SHOWN}s"
[ "$BYTES_SHOWN" -gt "$b1" ] || fail "the size did not rise: $b1, then $BYTES_SHOWN bytes"
wait_notification 10 "has been silent" || fail "no notification that the microphone is silent"

open_tray_menu 1
choose_menu_item "$(menu_row pause-record recording)"
sleep 1.5  # what was queued before the pause is written
read_figures paused1
s3=$SECONDS_SHOWN b3=$BYTES_SHOWN
[ "$PAUSED_SHOWN" = 1 ] || fail "the paused take does not say so: $(head -1 "$WORK/paused1.txt")"
sleep 3
read_figures paused2
[ "$SECONDS_SHOWN" = "$s3" ] && [ "$BYTES_SHOWN" = "$b3" ] ||
  fail "the figures went on while paused: ${s3}s $b3 bytes, then ${SECONDS_SHOWN}s $BYTES_SHOWN bytes"

stop_recording_and_wait
sleep 0.5
movie=$(the_movie)
frame_geometry "$DIALOG"
import -window root "$WORK/stop.png"
shown=$(text_in "$WORK/stop.png" "${FW}x$FH+$FX+$FY")
folder_line=$(grep -i '^ *Folder' <<<"$shown" | head -1)
size_line=$(grep -i '^ *Size' <<<"$shown" | head -1)
note "stop dialog: '$folder_line', '$size_line'"
grep -q 'Lumivex Screen Recorder' <<<"$folder_line" || fail "the stop dialog shows no folder: $(tr '\n' '|' <<<"$shown")"
grep -Eq '[0-9] *(bytes|[kK]B|MB)' <<<"$size_line" || fail "the stop dialog shows no size: $(tr '\n' '|' <<<"$shown")"
wait_notification 10 "Movie saved" || fail "no notification of the saved movie"
grep -qF "$(basename "$movie")" "$WORK/notifications.log" || fail "the notification does not name $(basename "$movie")"
grep -qF "$(dirname "$movie")" "$WORK/notifications.log" || fail "the notification does not name the movie's folder"
finish_stop_dialog
assert_playable "$movie"

quit_via_menu
wait_app_exit 15 || fail "the program did not end after Quit"
note "ok"
