#!/usr/bin/env bash
# The Hot Keys page of the real program's preferences dialog: fields take key
# presses (Ctrl+Alt+T shows "Ctrl + Alt + T", Ctrl+F2 "Ctrl + 113", Home
# "36"), "Reset" gives "None"; after OK the new combinations work at once and
# the old ones no longer do; the texts are what config.plist keeps.
source "$(dirname "$0")/lib.sh"
make_workdir

MOVIES="$HOME/Videos/Lumivex Screen Recorder"
ROW_PREFERENCES=$(menu_row "Preferences...")
# The page's rows, top to bottom, by their preference keys; one a line.
HOTKEY_ROWS=(
  CaptureScreenHotkey
  CaptureRegionHotkey
  CaptureWindowHotkey
  CaptureScrollingHotkey
  CaptureTextHotkey
  CaptureLastRegionHotkey
  RecordScreenHotkey
  RecordRegionHotkey
  RecordWindowHotkey
  RecordLastRegionHotkey
  QuitRecordHotkey
  PauseRecordHotkey
)
ROWS=${#HOTKEY_ROWS[@]}
row_of() {  # row_of <preference key>: its row on the page (0-based)
  local i
  for i in "${!HOTKEY_ROWS[@]}"; do [ "${HOTKEY_ROWS[$i]}" = "$1" ] && { echo "$i"; return 0; }; done
  fail "no hot key row $1"
}

cat >"$WORK/config.plist" <<'PLIST'
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>Preferences</key><dict>
<key>RecordScreenHotkey</key><string>Ctrl + Alt + R</string>
<key>QuitRecordHotkey</key><string>Ctrl + 112</string>
<key>CaptureWindowHotkey</key><string>Ctrl + Alt + W</string>
</dict></dict></plist>
PLIST

value_of() {
  grep -A1 "<key>$1</key>" "$WORK/config.plist" | sed -n '2s/ *<[a-z]*>\(.*\)<\/[a-z]*>/\1/p'
}
movie_count() { find "$MOVIES" -maxdepth 1 -type f -name 'Movie *' 2>/dev/null | wc -l; }
more_movies_than() { [ "$(movie_count)" -gt "$1" ]; }
newest_movie() { ls -t "$MOVIES"/Movie\ * 2>/dev/null | head -n1; }

# dark_rows <png> <x> <top> <height>: the y offsets (from top) of the pixels
# darker than the page background in one pixel column.
dark_rows() {
  convert "$1" -crop "1x$4+$2+$3" +repage -colorspace gray -depth 8 txt:- |
    awk 'NR > 1 { y = $1; sub(/^[0-9]+,/, "", y); sub(/:.*/, "", y); g = $NF
                  sub(/.*\(/, "", g); sub(/\).*/, "", g); if (g + 0 < 230) print y }'
}

# Finds the hot key fields of the shown page: the horizontal border lines
# that cross the field column but not the gap left of it, paired into top
# and bottom edges. Sets FIELD_X and FIELD_Y[0..ROWS-1] (screen coordinates).
find_fields() {
  local shot="$WORK/page.png" top=$((Y + 40)) height=$((HEIGHT - 100)) lines=() prev=-2 y
  import -window root "$shot"
  FIELD_X=$((X + 300))
  while read -r y; do
    [ "$y" -eq $((prev + 1)) ] || lines+=("$y")
    prev=$y
  done < <(comm -23 <(dark_rows "$shot" "$FIELD_X" "$top" "$height" | sort) \
                    <(dark_rows "$shot" $((X + 140)) "$top" "$height" | sort) | sort -n)
  [ "${#lines[@]}" -eq $((2 * ROWS)) ] || fail "found ${#lines[@]} field edges instead of $((2 * ROWS)): ${lines[*]}"
  FIELD_Y=()
  for ((i = 0; i < ROWS; i++)); do
    FIELD_Y+=($((top + (lines[2 * i] + lines[2 * i + 1]) / 2 + 1)))
  done
}

# press_in_field <preference key> <keys>: clicks the field of its row and presses keys.
press_in_field() {
  xdotool mousemove "$FIELD_X" "${FIELD_Y[$(row_of "$1")]}" click 1
  sleep 0.3
  xdotool key "$2"
  sleep 0.3
}

open_hot_keys_page() {
  open_tray_menu 1
  choose_menu_item "$ROW_PREFERENCES"
  wait_app_dialog 10 300 || fail "the preferences dialog did not appear"
  [ "$(xdotool getwindowname "$DIALOG")" = "Preferences" ] || fail "title is not Preferences"
  eval "$(xdotool getwindowgeometry --shell "$DIALOG")"
  # "Hot Keys" is the second tab, right of "General" at the top left.
  xdotool mousemove $((X + 138)) $((Y + 12)) click 1
  sleep 0.5
  find_fields
}

# Whether the hot key opened the start dialog (then pressed: a recording runs).
record_key_works() {
  local count previous w
  count=$(movie_count)
  previous=$(app_active_window || true)
  xdotool key "$1"
  for ((i = 0; i < 30; i++)); do
    if w=$(app_active_window) && [ "$w" != "$previous" ] && frame_geometry "$w" && [ "$FW" -ge 300 ]; then
      xdotool key Return
      wait_for 5 window_gone "$w" || fail "the start dialog did not close after Start"
      wait_for 10 more_movies_than "$count" || fail "Start began no recording"
      return 0
    fi
    more_movies_than "$count" && return 0
    sleep 0.1
  done
  return 1
}

# Whether the stop key ended the recording: the movie is complete and decodes.
stop_key_works() {
  local movie size
  xdotool key "$1"
  sleep 2
  movie=$(newest_movie)
  size=$(stat -c %s "$movie")
  [ "$size" -gt 0 ] || return 1
  sleep 1
  [ "$(stat -c %s "$movie")" -eq "$size" ] || return 1
  ffmpeg -v error -i "$movie" -f null - >/dev/null 2>&1
}

start_app
wait_tray_icon
sleep 2  # the hot keys are registered at the end of the start-up

open_hot_keys_page
press_in_field RecordScreenHotkey ctrl+alt+t
press_in_field QuitRecordHotkey ctrl+F2
press_in_field RecordRegionHotkey Home   # a key without Ctrl
press_in_field RecordWindowHotkey ctrl+shift+a
press_in_field PauseRecordHotkey ctrl+alt+p
press_in_field CaptureTextHotkey ctrl+alt+o
press_in_field RecordLastRegionHotkey ctrl+alt+l
# The "Reset" of Capture Window sits at the right end of its row.
xdotool mousemove $((X + 362)) "${FIELD_Y[$(row_of CaptureWindowHotkey)]}" click 1
sleep 0.3
import -window root "$WORK/edited.png"
# OK: the right-most button of the bottom row.
xdotool mousemove $((X + WIDTH - 60)) $((Y + HEIGHT - 44)) click 1
wait_for 5 window_gone "$DIALOG" || fail "OK did not close the dialog"
sleep 0.5

note "old combinations no longer work, new ones do"
! record_key_works ctrl+alt+r || fail "the old record combination Ctrl+Alt+R still works"
record_key_works ctrl+alt+t || fail "the new record combination Ctrl+Alt+T does not work"
sleep 1
! stop_key_works ctrl+F1 || fail "the old stop combination Ctrl+F1 still works"
stop_key_works ctrl+F2 || fail "the new stop combination Ctrl+F2 does not stop the recording"
[ "$(movie_count)" -eq 1 ] || fail "expected one movie, found $(movie_count)"

quit_via_menu
wait_app_exit 15 || fail "the program did not end after Quit"
for kv in "RecordScreenHotkey=Ctrl + Alt + T" "QuitRecordHotkey=Ctrl + 113" "RecordRegionHotkey=36" \
  "RecordWindowHotkey=Ctrl + Shift + A" "CaptureWindowHotkey=None" "CaptureScreenHotkey=None" \
  "PauseRecordHotkey=Ctrl + Alt + P" "CaptureTextHotkey=Ctrl + Alt + O" \
  "RecordLastRegionHotkey=Ctrl + Alt + L" "CaptureLastRegionHotkey=None"; do
  [ "$(value_of "${kv%%=*}")" = "${kv#*=}" ] || fail "${kv%%=*} is '$(value_of "${kv%%=*}")', expected '${kv#*=}'"
done
note "ok"
