#!/usr/bin/env bash
# On GNOME the tray is the AppIndicator extension: the program's item shows
# in the top bar, its menu (opened with the pointer) lists the program's
# commands, "Preferences..." from it opens the preferences window, which the
# shell can close again, and "Quit" ends the program and takes the item away.
source "$(dirname "$0")/lib.sh"
make_workdir
start_app
wait_tray_item
note "tray item: $TRAY_KEY"
tray_shown() { [ "$(tray_js 'ind.container.mapped && ind.mapped && ind.width > 0')" = true ]; }
wait_for 5 tray_shown || fail "the tray item is not shown in the top bar"

tray_click "Preferences..."
wait_app_dialog 10 300 "Preferences" || fail "no preferences window after \"Preferences...\" (focused: $(app_window))"
note "preferences: $DIALOG"
labels=$(tray_labels) || fail "cannot read the tray menu"
for wanted in "Capture Screen" "Record Screen" "Stop Record" "Preferences..." "Quit"; do
  grep -qxF "$wanted" <<<"$labels" || fail "the tray menu lacks \"$wanted\" (it has: $(tr '\n' '|' <<<"$labels"))"
done
close_windows "\$1 == $APP_PID"
wait_for 5 no_app_window || fail "the preferences window did not close"
kill -0 "$APP_PID" 2>/dev/null || fail "the program ended with its preferences window"

quit_via_menu || fail "the program did not end after Quit"
[ "$APP_STATUS" -eq 0 ] || fail "exit status $APP_STATUS after Quit"
wait_for 5 eval '[ "$(shell_js "Object.keys(Main.panel.statusArea).includes(\"$TRAY_KEY\")")" = false ]' ||
  fail "the tray item stayed in the top bar after Quit"
note "ok"
