#!/usr/bin/env bash
# A movie folder that cannot take the movie (a file stands where its parent
# folder should be): Start tells the user at once why, nothing records, no
# movie is made, and the start dialog stays open with its choices.
source "$(dirname "$0")/lib.sh"
make_workdir

touch "$WORK/blocker"
write_preferences MoviePath "$(bin_text "$WORK/blocker/movies")"

start_app
wait_tray_icon
open_tray_menu 1
choose_menu_item "$ROW_RECORD_SCREEN"
wait_app_dialog 10 300 || fail "the start dialog did not appear"
START_DIALOG=$DIALOG
xdotool key Return
wait_message_box 5 "the unusable movie folder was not reported at Start"
note "told: $(grep -m1 -o "Could not open[^']*'[^']*'" "$WORK/app.log" || true)"
dismiss_message_box
wait_for 5 window_gone "$BOX" || fail "the message did not close"
xwininfo -id "$START_DIALOG" 2>/dev/null | grep -q IsViewable || fail "the start dialog closed although nothing records"
[ -z "$(find "$WORK" -name 'Movie *')" ] || fail "a movie was made: $(find "$WORK" -name 'Movie *')"
xdotool windowactivate --sync "$START_DIALOG" 2>/dev/null
xdotool key Escape
wait_for 5 window_gone "$START_DIALOG" || fail "the start dialog did not close on Escape"
quit_via_menu
wait_app_exit 15 || fail "the program did not end after Quit"
note "ok"
