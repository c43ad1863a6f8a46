#!/usr/bin/env bash
# One modal dialog of the program at a time:
# - Record Screen from the menu and then from its hot key, or the hot key
#   twice, shows one start dialog, brought back to the front when another
#   program had the focus;
# - a menu command chosen while the About dialog is open is not lost: a
#   record command or Preferences brings the open dialog to the front, and
#   a command that opens no dialog of its own (Capture Screen) still runs.
source "$(dirname "$0")/lib.sh"
make_workdir

MOVIES="$HOME/Videos/Lumivex Screen Recorder"
OTHER_PID=""
on_cleanup '[ -n "$OTHER_PID" ] && kill "$OTHER_PID" 2>/dev/null'

cat >"$WORK/config.plist" <<'PLIST'
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>Preferences</key><dict>
<key>RecordScreenHotkey</key><string>Ctrl + Alt + R</string>
</dict></dict></plist>
PLIST

# The program's dialogs on the screen: visible windows of its class at least
# 300 pixels wide (the tray icon, menus and tool tips are smaller).
app_dialogs() {
  local w
  for w in $(xdotool search --onlyvisible --classname talvane 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$w")"
    [ "$WIDTH" -ge 300 ] && [ "$HEIGHT" -ge 150 ] && echo "$w"
  done
}
dialog_count() { app_dialogs | wc -l; }

# Another program's window takes the focus.
OTHER_NAME=lumivex-other
xev -event keyboard -name "$OTHER_NAME" >/dev/null 2>&1 &
OTHER_PID=$!
wait_for 10 xdotool search --onlyvisible --name "^$OTHER_NAME\$" || fail "the other program's window did not appear"
OTHER=$(xdotool search --onlyvisible --name "^$OTHER_NAME\$" | head -1)
focus_other() {
  xdotool windowactivate --sync "$OTHER" || fail "cannot activate the other program's window"
  [ "$(xdotool getactivewindow)" = "$OTHER" ] || fail "the other program's window is not active"
}
is_active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; }

# The tray menu while one of the program's dialogs is open (lib.sh's
# menu_window would take a dialog of that size for the menu).
menu_over() {  # menu_over <dialog>
  local w
  for w in $(xdotool search --onlyvisible --classname talvane 2>/dev/null); do
    [ "$w" = "$1" ] && continue
    eval "$(xdotool getwindowgeometry --shell "$w")"
    if [ "$HEIGHT" -gt 100 ] && [ "$WIDTH" -gt 50 ] && [ "$WIDTH" -lt 600 ]; then return 0; fi
  done
  return 1
}
open_menu_over() {  # open_menu_over <dialog>
  for attempt in 1 2 3; do
    click_tray 1
    if wait_for 3 menu_over "$1"; then
      sleep 0.5  # a late button release can still close it
      menu_over "$1" && return 0
    fi
  done
  fail "no menu popped up while $1 is open"
}

start_app
wait_tray_icon
sleep 2  # the hot keys are registered a moment after the icon shows

note "menu, then hot key: one start dialog, back in front"
open_tray_menu 1
choose_menu_item "$ROW_RECORD_SCREEN"
wait_app_dialog 10 300 || fail "Record Screen did not open the start dialog"
START=$DIALOG
focus_other
xdotool key ctrl+alt+r
wait_for 5 is_active "$START" || fail "the hot key did not bring the start dialog to the front"
sleep 1  # a second dialog would have come by now
[ "$(dialog_count)" -eq 1 ] || fail "$(dialog_count) dialogs after menu and hot key"
xdotool key Escape
wait_for 5 window_gone "$START" || fail "the start dialog did not close on Cancel"

note "hot key twice: one start dialog"
xdotool key ctrl+alt+r ctrl+alt+r
wait_app_dialog 10 300 || fail "the hot key did not open the start dialog"
START=$DIALOG
sleep 1.5
[ "$(dialog_count)" -eq 1 ] || fail "$(dialog_count) dialogs after the hot key twice"
xdotool key Escape
wait_for 5 window_gone "$START" || fail "the start dialog did not close on Cancel"
sleep 1
[ "$(dialog_count)" -eq 0 ] || fail "a second start dialog was waiting behind the first"
[ "$(find "$MOVIES" -maxdepth 1 -type f -name 'Movie *' 2>/dev/null | wc -l)" -eq 0 ] ||
  fail "a cancelled start dialog recorded"

note "menu commands while About is open"
open_tray_menu 1
# Help opens its submenu; About is its second row.
choose_submenu_item "$(menu_row Help)" 2
wait_app_dialog 10 300 || fail "About did not open"
ABOUT=$DIALOG
for row in "$ROW_RECORD_SCREEN" "$(menu_row "Preferences...")"; do
  focus_other
  open_menu_over "$ABOUT"
  choose_menu_item "$row"
  wait_for 5 is_active "$ABOUT" || fail "menu row $row did not bring the About dialog to the front"
  sleep 1
  [ "$(dialog_count)" -eq 1 ] || fail "menu row $row opened a second dialog over About"
done
# Capture Screen opens the full-screen overlay over About: the command ran.
open_menu_over "$ABOUT"
choose_menu_item "$(menu_row capture-screen)"
overlay_shown() { app_dialogs | while read -r w; do
  eval "$(xdotool getwindowgeometry --shell "$w")"; [ "$WIDTH" -ge 1900 ] && echo "$w"; done | grep -q .; }
wait_for 5 overlay_shown || fail "Capture Screen chosen while About is open did not run"
xdotool key Escape
overlay_gone() { ! overlay_shown; }
wait_for 5 overlay_gone || fail "the overlay did not close on Escape"
wait_for 5 is_active "$ABOUT" || xdotool windowactivate --sync "$ABOUT"
xdotool key Escape  # About has no buttons: Escape closes it, as in other dialogs
wait_for 5 window_gone "$ABOUT" || fail "About did not close on Escape"
kill -0 "$APP_PID" || fail "the program ended"
note "ok"
