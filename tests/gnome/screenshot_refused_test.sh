#!/usr/bin/env bash
# When the desktop refuses to give a picture of the screen (here: GNOME's
# permission store says no to screenshots, as after one "Deny" in its
# dialog), "Capture Screen" says so at once in a message box (also written
# to the program's log), opens no capture overlay, and saves no picture.
source "$(dirname "$0")/lib.sh"
make_workdir
permission screenshot screenshot no || fail "cannot set the screenshot permission"
on_cleanup 'permission screenshot screenshot'
start_app
wait_tray_item

tray_click "Capture Screen"
wait_for 5 eval '[ -n "$(windows | awk -v pid="$APP_PID" "\$1 == pid")" ]' || fail "no window after Capture Screen"
sleep 0.5  # an overlay opening with the message would show by now
shown=$(windows | awk -v pid="$APP_PID" '$1 == pid')
note "windows of the program: $(tr '\n' '|' <<<"$shown")"
others=$(awk '!(NF == 8 && $8 == "Message")' <<<"$shown")
[ -z "$others" ] || problem "a window other than the message box opened (the capture overlay?): $(tr '\n' '|' <<<"$others")"
wait_app_dialog 1 0 "Message" || problem "no message box \"Message\" has the focus"
grep -q 'Message: The desktop refused to give a picture of the screen' "$APP_LOG" 2>/dev/null ||
  problem "the log has no message that the desktop refused the picture"
pictures=$(find "$WORK/home/Pictures" -type f | head -3)
[ -z "$pictures" ] || problem "a picture was saved: $pictures"
check_problems

close_windows "\$1 == $APP_PID"
wait_for 5 no_app_window || fail "the message box did not close"
quit_via_menu || fail "the program did not end after Quit"
note "ok"
