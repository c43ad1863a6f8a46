#!/usr/bin/env bash
# A config.plist that cannot be read: the user is told once at start (a
# "Message" box), the unreadable file is kept as config.plist.bad byte for
# byte, and the program goes on with its defaults.
source "$(dirname "$0")/lib.sh"
make_workdir
printf '<?xml version="1.0"?>\n<plist><dict><key>Preferences</key><dict>' > "$WORK/config.plist"
cp "$WORK/config.plist" "$WORK/original.plist"

start_app
wait_message_box 15 "about the unreadable preferences"
dismiss_message_box
wait_for 5 window_gone "$BOX" || fail "the message did not close"
wait_tray_icon
cmp -s "$WORK/original.plist" "$WORK/config.plist.bad" || fail "the unreadable file was not kept as config.plist.bad"
sleep 1
xdotool search --onlyvisible --name '^Message$' >/dev/null && fail "the user was told more than once"
quit_via_menu
wait_app_exit 15 || fail "the program did not end after Quit"
grep -q "<plist version=\"1.0\">" "$WORK/config.plist" || fail "no new config.plist after Quit"
note "ok"
