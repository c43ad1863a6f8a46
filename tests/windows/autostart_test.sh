#!/usr/bin/env bash
# Autostart as a user turns it on: the General page's "Auto run when windows
# started." ticked and OK leave a shortcut in the Startup folder that starts
# the installed talvane.exe in the installation folder (its base folder);
# cleared and OK, the shortcut is gone.
source "$(dirname "$0")/lib.sh"
make_workdir

LINK="$STARTUP_DIR/$PRODUCT.lnk"

# toggle_autostart: opens the preferences, flips the check box (OK has the
# focus when the dialog opens; three Tabs on, past Cancel and the page's
# tab, the General page's first control) and presses OK.
toggle_autostart() {
  send_command "$INSTALL_DIR" --preferences
  wait_window 20 Preferences || fail "--preferences opened no preferences dialog"
  keys_to "$WINDOW" Tab Tab Tab space Return
  wait_for 10 window_gone "$WINDOW" || fail "OK did not close the preferences"
}

install_silently
[ ! -e "$LINK" ] || fail "a fresh installation starts with the session already"
start_program "$INSTALL_DIR"
wait_tray_icon

note "ticked"
toggle_autostart
wait_for 5 test -f "$LINK" || fail "no shortcut in $STARTUP_DIR: $(ls -A "$STARTUP_DIR" 2>&1)"
read_shortcut "$LINK"
[ "$(shortcut_field target)" = "$INSTALL_DIR_WIN\\talvane.exe" ] ||
  fail "the autostart shortcut starts '$(shortcut_field target)'"
[ "$(shortcut_field workdir)" = "$INSTALL_DIR_WIN" ] ||
  fail "the autostart shortcut's working folder is '$(shortcut_field workdir)'"

note "cleared"
toggle_autostart
wait_for 5 sh -c '! [ -e "$0" ]' "$LINK" || fail "the shortcut stayed after clearing the check box"

stop_program
note "ok"
