#!/usr/bin/env bash
# A theme without one of the tray pictures: the user is told
# "<name>-<name>:skin lost" and the program ends with status 0, saving nothing.
source "$(dirname "$0")/lib.sh"
make_workdir
rm -f "$WORK/Themes/default/StatusItemLight."*

start_app
wait_message_box 15 "about the missing picture"
grep -q 'StatusItemLight-StatusItemLight:skin lost' "$WORK/app.log" || fail "the message does not name the picture"
dismiss_message_box
wait_app_exit 10 || fail "the program did not end after the message"
[ "$APP_STATUS" -eq 0 ] || fail "exit status $APP_STATUS, expected 0"
[ ! -f "$WORK/config.plist" ] || fail "config.plist was written although nothing may be saved"
note "ok"
