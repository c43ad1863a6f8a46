#!/usr/bin/env bash
# The real program: "Preferences..." opens the dialog titled "Preferences";
# Cancel writes nothing; OK without edits writes back what the pages loaded:
# stored values unchanged, defaults that were not stored now stored. No
# autostart entry appears. "About" opens and closes. The saved file is the
# user's alone (0600), and a link planted where a temporary file might be
# expected leads nowhere the save writes to.
source "$(dirname "$0")/lib.sh"
make_workdir

ROW_PREFERENCES=$(menu_row "Preferences...")
cat >"$WORK/config.plist" <<'PLIST'
<?xml version="1.0" encoding="utf-8"?>
<plist version="1.0">
  <dict>
    <key>Preferences</key>
    <dict>
      <key>ProfileName</key>
      <string>AVI (MPEG-4 + MP3)</string>
      <key>Resolution</key>
      <string>1000x500</string>
      <key>MouseOutput</key>
      <integer>0</integer>
      <key>CaptureScreenHotkey</key>
      <string>Ctrl + 65</string>
      <key>SnapshotFormat</key>
      <string>png</string>
    </dict>
  </dict>
</plist>
PLIST

# value_of <key>: the text or integer stored under the key in config.plist.
value_of() {
  grep -A1 "<key>$1</key>" "$WORK/config.plist" | sed -n '2s/ *<[a-z]*>\(.*\)<\/[a-z]*>/\1/p'
}

open_preferences() {
  open_tray_menu 1
  choose_menu_item "$ROW_PREFERENCES"
  wait_app_dialog 10 300 || fail "the preferences dialog did not appear"
  [ "$(xdotool getwindowname "$DIALOG")" = "Preferences" ] || fail "title is not Preferences"
}

printf 'precious\n' >"$WORK/victim"
chmod 640 "$WORK/victim"
ln -s "$WORK/victim" "$WORK/config.plist.tmp"

start_app
wait_tray_icon
sleep 1.5  # the start-up pass of the overlay is still closing

note "Cancel saves nothing"
open_preferences
xdotool key Escape
wait_for 5 window_gone "$DIALOG" || fail "Cancel did not close the dialog"
quit_via_menu
wait_app_exit 15 || fail "the program did not end after Quit"
[ -z "$(value_of Painter)" ] || fail "Cancel stored the painter"
[ -z "$(value_of Bitrate)" ] || fail "Cancel stored the bit rate"
[ "$(value_of Resolution)" = "1000x500" ] || fail "Cancel changed the resolution"

note "OK saves what was loaded"
start_app
wait_tray_icon
sleep 1.5
open_preferences
# OK is the default button of the sheet; Return in a tab presses it.
xdotool key Return
wait_for 5 window_gone "$DIALOG" || fail "OK did not close the dialog"

note "About"
open_tray_menu 1
# "Help" has a submenu: "Homepage", then "About".
choose_submenu_item "$(menu_row Help)" 2
wait_app_dialog 10 300 || fail "the about dialog did not appear"
[ "$(xdotool getwindowname "$DIALOG")" = "About" ] || fail "about dialog title is not About"
ABOUT=$DIALOG
# No buttons: the close box (the window manager's close) ends it.
xdotool key alt+F4
wait_for 5 window_gone "$ABOUT" || fail "the about dialog did not close"
quit_via_menu
wait_app_exit 15 || fail "the program did not end after Quit"
grep -c '<key>' "$WORK/config.plist"
for kv in "Resolution=1000x500" "MouseOutput=0" "AudioOutput=1" "ProfileName=AVI (MPEG-4 + MP3)" \
  "ProfileExtension=avi" "CaptureScreenHotkey=Ctrl + 65" "RecordScreenHotkey=None" "SnapshotFormat=png"; do
  [ "$(value_of "${kv%%=*}")" = "${kv#*=}" ] || fail "${kv%%=*} is '$(value_of "${kv%%=*}")', expected '${kv#*=}'"
done
for key in Painter Player SnapOutput MoviePath Framerate Bitrate; do
  [ -n "$(value_of $key)" ] || fail "OK did not store $key"
done
case "$(value_of MoviePath)" in bin*) ;; *) fail "MoviePath not stored as an encoded text" ;; esac
[ ! -e "$XDG_CONFIG_HOME/autostart/Lumivex Screen Recorder.desktop" ] || fail "OK created an autostart entry"

note "the saves leave the planted link alone; config.plist is private"
[ "$(cat "$WORK/victim")" = precious ] && [ "$(stat -c %a "$WORK/victim")" = 640 ] ||
  fail "a save wrote through the link planted at config.plist.tmp"
[ "$(readlink "$WORK/config.plist.tmp")" = "$WORK/victim" ] || fail "the planted link was moved"
[ -f "$WORK/config.plist" ] && [ ! -L "$WORK/config.plist" ] || fail "config.plist is no longer a file of its own"
[ "$(stat -c %a "$WORK/config.plist")" = 600 ] ||
  fail "config.plist has mode $(stat -c %a "$WORK/config.plist"), readable by others"
note "ok"
