#!/usr/bin/env bash
# The real program: a profile whose extension is no file extension
# ("../../evil") is refused by Start in the start dialog with a "Message" box
# that names the profile; the dialog stays open, nothing is recorded or
# stored, and no file is made outside the movie folder.
source "$(dirname "$0")/lib.sh"
make_workdir

PROFILE="AVI (MPEG-4 + MP3)"
MOVIES="$HOME/Videos/Lumivex Screen Recorder"

# The delivered file, with the first profile's extension replaced.
sed -i '0,/<string>avi<\/string>/s//<string>..\/..\/evil<\/string>/' "$WORK/Profiles/profiles.cfg"
grep -q '<string>../../evil</string>' "$WORK/Profiles/profiles.cfg" || fail "the profile was not changed"
write_preferences ProfileName "$PROFILE"

start_app
wait_tray_icon
sleep 1.5  # the start-up pass of the overlay is still closing
open_tray_menu 1
choose_menu_item "$ROW_RECORD_SCREEN"
wait_app_dialog 10 300 || fail "the start dialog did not appear"
START_DIALOG=$DIALOG
xdotool key Return
wait_message_box 10 "Start took the malformed profile"
grep -qF "\"$PROFILE\" in profiles.cfg is malformed" "$WORK/app.log" ||
  fail "the message does not name the profile"
window_gone "$START_DIALOG" && fail "the start dialog closed although the profile was refused"
dismiss_message_box
wait_for 5 window_gone "$BOX" || fail "the message did not close"
xdotool windowactivate --sync "$START_DIALOG" 2>/dev/null
xdotool key Escape
wait_for 5 window_gone "$START_DIALOG" || fail "the start dialog did not close on Cancel"
sleep 1
quit_via_menu
wait_app_exit 15 || fail "the program did not end after Quit"

[ -z "$(find "$MOVIES" -maxdepth 1 -name 'Movie *' 2>/dev/null)" ] || fail "a recording was made"
[ -z "$(find "$WORK" -name '*evil*')" ] || fail "a file named after the extension was made"
grep -q '<key>ProfileExtension</key>' "$WORK/config.plist" && fail "the extension was stored"
note "ok"
