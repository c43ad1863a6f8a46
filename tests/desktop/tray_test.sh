#!/usr/bin/env bash
# The real program in the headless desktop: its icon shows in the tray, a
# left and a right press both pop up the command menu, "Quit" (the last row)
# ends it, and config.plist is written at exit with the property-list layout.
source "$(dirname "$0")/lib.sh"
make_workdir

start_app
wait_tray_icon
note "tray icon window $TRAY"

open_tray_menu 3
xdotool key Escape
wait_for 5 sh -c '! '"$(declare -f menu_window)"'; menu_window' || true
sleep 0.5

open_tray_menu 1
# Quit is the last selectable row (separators are skipped).
choose_menu_item "$ROW_QUIT"
wait_app_exit 10 || fail "the program did not end after Quit"
[ "$APP_STATUS" -eq 0 ] || fail "exit status $APP_STATUS"

[ -f "$WORK/config.plist" ] || fail "config.plist was not written at exit"
head -c 300 "$WORK/config.plist"; echo
grep -q '^<?xml version="1.0" encoding="utf-8"?>' "$WORK/config.plist" || fail "no XML declaration"
grep -q '^<plist version="1.0">$' "$WORK/config.plist" || fail "no plist root on its own line"
grep -q '^  <dict' "$WORK/config.plist" || fail "top-level dict not indented by two spaces"
note "ok"
