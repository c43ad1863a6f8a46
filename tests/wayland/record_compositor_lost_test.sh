#!/usr/bin/env bash
# The compositor goes away in the middle of a recording (it crashed, or the
# session ended without asking the program): the movie is finished as at a
# stop, so it decodes cleanly to the moment the display was lost.
source "$(dirname "$0")/own_desktop.sh" lumivex-wl-lost
source "$(dirname "$0")/lib.sh"
make_workdir
start_content "$SCREEN_W" "$SCREEN_H"
start_watcher
start_app
wait_tray_item

record_screen_via_menu
started=$(date +%s.%N)
sleep 4
lost=$(date +%s.%N)
# swaymsg may see the compositor go before its answer comes.
as_session swaymsg exit >/dev/null 2>&1 || true
wait_app_exit 15 || fail "the program did not end when its compositor went away"
note "exit status $APP_STATUS"

movie=$(the_movie)
note "movie: $movie"
assert_playable "$movie"
[ "$(stream_count "$movie" a)" -eq 1 ] || fail "the audio stream is missing"
elapsed=$(awk -v a="$started" -v b="$lost" 'BEGIN { printf "%.2f", b - a }')
v=$(video_seconds "$movie")
note "compositor lost after ${elapsed}s: video ${v}s"
awk -v v="$v" -v e="$elapsed" 'BEGIN { exit !(v >= e - 1.0) }' || fail "only ${v}s of ${elapsed}s were kept"
# Finished as at a stop, not merely cut off: the file's index is written,
# so its length is known (a cut-off AVI has none and cannot be seeked).
d=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$movie")
note "duration in the file: $d"
awk -v d="$d" -v e="$elapsed" 'BEGIN { exit !(d != "N/A" && d + 0 >= e - 1.0) }' ||
  fail "the movie was cut off, not finished: its length is \"$d\""
note "ok"
