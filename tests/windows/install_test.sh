#!/usr/bin/env bash
# The installer, silent (/S) and without administrator rights, refuses a
# folder the user cannot write to (status 2, nothing installed; once it
# said 0), and otherwise puts the program with its theme and profiles in
# %LOCALAPPDATA%\Programs, a Start menu shortcut that starts it with the
# installation folder as its working folder (the program's base folder),
# and an uninstaller registered for the user. Started through that
# shortcut, the program docks its icon in the tray.
source "$(dirname "$0")/lib.sh"
make_workdir

note "a folder the user cannot write to"
# /proc takes no new folder, whoever asks.
win refused "$SETUP" /S '/D=Z:\proc\lumivex-install-test'
status=$?
[ "$status" -eq 2 ] || fail "the installer ended with $status for a folder it cannot write to"
! registry_key_exists || fail "the refused installation registered the program"

install_silently
for f in talvane.exe uninstall.exe Themes/default/theme.cfg Themes/default/StatusItem.png \
  Profiles/profiles.cfg; do
  [ -f "$INSTALL_DIR/$f" ] || fail "the installation has no $f"
done
cmp -s "$INSTALL_DIR/Profiles/profiles.cfg" "$LUMIVEX_SOURCE_DIR/data/Profiles/profiles.cfg" ||
  fail "the installed profiles.cfg is not the delivered one"
# The manifest in the program's resources: per-monitor DPI, and paths past
# MAX_PATH where the system allows them.
for setting in '<dpiAwareness[^>]*>PerMonitorV2' '<longPathAware[^>]*>true</longPathAware>'; do
  grep -aq "$setting" "$INSTALL_DIR/talvane.exe" || fail "the program's manifest lacks $setting"
done

note "Start menu shortcut"
[ -f "$SHORTCUT" ] || fail "no shortcut '$PRODUCT.lnk' in the Start menu: $(ls "$START_MENU")"
read_shortcut "$SHORTCUT"
[ "$(shortcut_field target)" = "$INSTALL_DIR_WIN\\talvane.exe" ] || fail "the shortcut starts '$(shortcut_field target)'"
[ "$(shortcut_field workdir)" = "$INSTALL_DIR_WIN" ] ||
  fail "the shortcut's working folder is '$(shortcut_field workdir)'"

note "uninstall registration"
read_uninstall_key
version=$(sed -n 's/^set(LUMIVEX_VERSION "\([^"]*\)".*/\1/p' "$LUMIVEX_SOURCE_DIR/CMakeLists.txt")
while IFS='|' read -r name expected; do
  actual=$(reg_value "$name")
  [ "$actual" = "$expected" ] || fail "uninstall key: $name is '$actual', expected '$expected'"
done <<TABLE
DisplayName|$PRODUCT
DisplayVersion|$version
Publisher|The Lumivex developers
DisplayIcon|$INSTALL_DIR_WIN\\talvane.exe,0
UninstallString|"$INSTALL_DIR_WIN\\uninstall.exe"
QuietUninstallString|"$INSTALL_DIR_WIN\\uninstall.exe" /S
InstallLocation|$INSTALL_DIR_WIN
NoModify|0x1
NoRepair|0x1
TABLE
size=$(( $(reg_value EstimatedSize) ))
[ "$size" -ge "$(du -sk --apparent-size --exclude=uninstall.exe "$INSTALL_DIR" | cut -f1)" ] ||
  fail "EstimatedSize $size KB is less than the installed files"

note "started from the shortcut"
start_from_shortcut
[ "$(readlink "/proc/$APP_PID/cwd")" = "$INSTALL_DIR" ] ||
  fail "the program runs in $(readlink "/proc/$APP_PID/cwd"), not in the installation folder"
# Docked is what this test asks; whether Wine draws it and passes its
# clicks on is the tray menu test's part.
wait_tray_icon
stop_program
note "ok"
