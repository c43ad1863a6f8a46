#!/usr/bin/env bash
# Uninstalling while the program runs: the uninstaller asks it to quit and
# then removes it, its folder, its icon and its registration (once it
# reported success, left the program, its folder and a live icon behind,
# and removed only the registration). When talvane.exe cannot be replaced
# (another program holds it), nothing is removed and the uninstaller, run
# in place as scripts run it (_?=), ends with status 2.
source "$(dirname "$0")/lib.sh"
make_workdir

install_silently
build_win_helper
start_program "$INSTALL_DIR"
wait_tray_icon

note "uninstall while it runs"
uninstall_silently
wait_for 15 sh -c '! kill -0 "$0" 2>/dev/null' "$APP_PID" || fail "the running program was not asked to quit"
wait "$APP_PID" 2>/dev/null
APP_PID=""
wait_for 10 lv_wine_no_icons || fail "the program's tray icon stayed"
for f in talvane.exe Themes Profiles/profiles.cfg; do
  [ ! -e "$INSTALL_DIR/$f" ] || fail "the uninstaller left $f"
done
# What stays is the preferences the program saved as it quit.
left=$(ls -A "$INSTALL_DIR" 2>/dev/null | tr '\n' ' ')
[ -z "$left" ] || [ "$left" = "config.plist " ] || fail "the uninstaller left $left"
! registry_key_exists || fail "the uninstaller left the uninstall key"

note "a program that cannot be removed"
install_silently
win_helper_background holder hold "$INSTALL_DIR_WIN\\talvane.exe" 170
grep -q '^HELD' "$WORK/holder.log" || fail "could not hold talvane.exe: $(cat "$WORK/holder.log")"
win_helper uninstall-held run "\"$INSTALL_DIR_WIN\\uninstall.exe\" /S _?=$INSTALL_DIR_WIN"
status=$?
note "status $status: $(tr -d '\r' <"$WORK/uninstall-held.log")"
[ "$status" -eq 2 ] || fail "the uninstaller ended with $status while talvane.exe could not be removed"
for f in talvane.exe uninstall.exe Themes/default/theme.cfg Profiles/profiles.cfg; do
  [ -e "$INSTALL_DIR/$f" ] || fail "the failed uninstallation removed $f"
done
[ -f "$SHORTCUT" ] || fail "the failed uninstallation removed the shortcut"
registry_key_exists || fail "the failed uninstallation removed the registration"
note "ok"
