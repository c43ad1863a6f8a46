#!/usr/bin/env bash
# The tray on Wayland is a StatusNotifierItem: the program's item registers
# with the desktop's watcher with a title and an icon, its menu lists the
# program's commands, "Record Screen" from the menu opens the start dialog
# and Start records (the icon blinks meanwhile, and the item's title gives
# the movie's length and size, rising), "Pause Record" pauses it (the row
# then reads "Resume Record", the icon is steady, the title says "paused"),
# "Stop Record" ends the recording and leaves a movie, and "Quit" ends the
# program.
source "$(dirname "$0")/lib.sh"
make_workdir
start_content 1280 720
start_watcher
start_app
wait_tray_item

item=$(grep -m1 '"event": "item"' "$WORK/watcher.log")
note "item: $(cut -c1-300 <<<"$item")"
title=$(jq -r '.Title // ""' <<<"$item")
icon=$(jq -r '(.IconName // "") + (if (.IconPixmap // []) | length > 0 then "<pixmap>" else "" end)' <<<"$item")
[ -n "$title" ] || fail "the tray item has no title"
[ -n "$icon" ] || fail "the tray item has neither an icon name nor a picture"

labels=$(menu_labels) || fail "cannot read the tray menu"
for wanted in "Capture Screen" "Capture Region" "Capture Window" "Record Screen" "Record Region" \
              "Record Window" "Stop Record" "View Snapshot" "View Recorded" "Preferences..." "Quit"; do
  grep -qxF "$wanted" <<<"$labels" || fail "the tray menu lacks \"$wanted\" (it has: $(tr '\n' '|' <<<"$labels"))"
done

record_screen_via_menu
# read_title: TITLE, the item's title now, and FIGURES, "<seconds> <size>"
# of the take it names.
read_title() {
  TITLE=$(as_session python3 "$WORK/sni_watcher.py" title)
  FIGURES=$(sed -n 's/.*recording\( paused\)\?, \([0-9:]*\), \(.*\)$/\2 \3/p' <<<"$TITLE" |
    awk '{ split($1, t, ":"); print t[1] * 3600 + t[2] * 60 + t[3], $2, $3 }')
}
sleep 2
read_title
read -r s1 size1 unit1 <<<"$FIGURES"
note "title: $TITLE"
[ -n "$s1" ] || fail "the title gives no length and size: '$TITLE'"
sleep 2.5
read_title
read -r s2 size2 unit2 <<<"$FIGURES"
note "title: $TITLE"
[ "${s2:-0}" -gt "$s1" ] || fail "the title's length did not rise: $s1 s, then ${s2:-?} s"
[ "$size2 $unit2" != "$size1 $unit1" ] || fail "the title's size did not change: $size1 $unit1"
# A running recording shows in the item: its icon blinks.
icons=$(as_session python3 "$WORK/sni_watcher.py" icons 15 | sort | uniq -c | tr '\n' ' ')
note "icons while recording: $icons"
grep -q ' StatusItem ' <<<" $icons" && grep -q ' StatusItemLight ' <<<" $icons" ||
  fail "the tray icon does not blink while recording ($icons)"
# Paused, the row reads "Resume Record" and the icon stops blinking.
menu_click "Pause Record"
resume_offered() { menu_labels | grep -qx "Resume Record"; }
wait_for 5 resume_offered || fail "the menu has no \"Resume Record\" while paused"
read_title
grep -q 'recording paused, ' <<<"$TITLE" || fail "the title does not say paused: '$TITLE'"
icons=$(as_session python3 "$WORK/sni_watcher.py" icons 10 | sort | uniq -c | tr '\n' ' ')
note "icons while paused: $icons"
grep -q ' StatusItemLight ' <<<" $icons" && fail "the tray icon blinks while paused ($icons)"
menu_click "Resume Record"
sleep 1
stop_recording_and_wait
keys -k Escape   # closes the stop dialog
wait_for 5 no_app_dialog || fail "the stop dialog did not close"
movie=$(the_movie)
note "movie: $movie"
assert_playable "$movie"

quit_via_menu || fail "the program did not end after Quit"
[ "$APP_STATUS" -eq 0 ] || fail "exit status $APP_STATUS after Quit"
wait_for 5 grep -q '"event": "gone"' "$WORK/watcher.log" || fail "the tray item stayed registered after Quit"
note "ok"
