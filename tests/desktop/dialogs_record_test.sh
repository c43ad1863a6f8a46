#!/usr/bin/env bash
# The real program: "Record Screen" opens the start dialog centred on the
# screen; Cancel records nothing; Start records, and "Stop Record" opens the
# stop dialog, centred and active, which "Finish" (Return) closes. The values
# it shows are the stored "Duration" and "CurrentMovie".
source "$(dirname "$0")/lib.sh"
make_workdir

SCREEN_W=$(xdpyinfo | awk '/dimensions:/ { split($2, d, "x"); print d[1] }')
SCREEN_H=$(xdpyinfo | awk '/dimensions:/ { split($2, d, "x"); print d[2] }')
MOVIES="$HOME/Videos/Lumivex Screen Recorder"

# assert_centred <what>: the frame of $DIALOG is centred on the screen. The
# toolkit centres before the window manager adds its frame, so allow that much.
assert_centred() {
  frame_geometry "$DIALOG" || fail "$1: no geometry"
  note "$1 frame ${FW}x${FH} at $FX,$FY"
  near $((FX + FW / 2)) $((SCREEN_W / 2)) 12 || fail "$1 not centred horizontally"
  near $((FY + FH / 2)) $((SCREEN_H / 2)) 16 || fail "$1 not centred vertically"
}

movie_count() { find "$MOVIES" -maxdepth 1 -type f -name 'Movie *' 2>/dev/null | wc -l; }

start_app
wait_tray_icon
sleep 1.5  # the start-up pass of the overlay is still closing

note "Cancel records nothing"
open_tray_menu 1
choose_menu_item "$ROW_RECORD_SCREEN"
wait_app_dialog 10 300 || fail "the start dialog did not appear"
assert_centred "start dialog"
xdotool key Escape
wait_for 5 window_gone "$DIALOG" || fail "the start dialog did not close on Cancel"
sleep 1
[ "$(movie_count)" -eq 0 ] || fail "Cancel started a recording"
# Stop Record while idle shows nothing.
stop_record_via_menu
sleep 1
if wait_app_dialog 2 300; then fail "Stop Record while idle opened a window"; fi

note "Start records, Stop shows the stop dialog"
open_tray_menu 1
choose_menu_item "$ROW_RECORD_SCREEN"
press_start_if_dialog
wait_for 10 sh -c "[ \$(find '$MOVIES' -maxdepth 1 -type f -name 'Movie *' | wc -l) -eq 1 ]" ||
  fail "Start did not begin a recording"
sleep 2
stop_record_via_menu
wait_app_dialog 10 300 "$START_DIALOG" || fail "the stop dialog did not appear (or is not active)"
STOP_DIALOG=$DIALOG
assert_centred "stop dialog"
xdotool key Return
wait_for 5 window_gone "$STOP_DIALOG" || fail "Finish did not close the stop dialog"

quit_via_menu
wait_app_exit 15 || fail "the program did not end after Quit"
MOVIE=$(the_movie)
# The stop dialog shows these two stored values (its rows are tested in ui_tests).
# The duration is the movie's (its frames at its rate, in whole seconds), not
# the time from the start to the end of the stop.
FRAMES_RATE=$(ffprobe -v error -count_packets -select_streams v:0 \
  -show_entries stream=nb_read_packets,r_frame_rate -of csv=p=0 "$MOVIE")
SECONDS_WRITTEN=$(awk -F'[,/]' '{ printf "%d", $3 * $2 / $1 }' <<<"$FRAMES_RATE")
[ "$SECONDS_WRITTEN" -ge 1 ] || fail "the movie is shorter than a second: $FRAMES_RATE"
grep -A1 '<key>Duration</key>' "$WORK/config.plist" |
  grep -q "<string>$(printf '00:00:%02d' "$SECONDS_WRITTEN")</string>" ||
  fail "the stored duration is not the movie's ($FRAMES_RATE): $(grep -A1 '<key>Duration</key>' "$WORK/config.plist" | tail -1)"
ENCODED=$(grep -A1 '<key>CurrentMovie</key>' "$WORK/config.plist" | sed -n 's/.*<string>bin\(.*\)<\/string>.*/\1/p')
[ "$(printf '%s' "$ENCODED" | xxd -r -p)" = "$MOVIE" ] || fail "CurrentMovie is not the recorded movie"
note "ok"
