#!/usr/bin/env bash
# The real program: a stored frame rate of 1000 is refused by OK in the
# preferences dialog and by Start in the start dialog, each time with a
# "Message" box, and the dialog stays open with the frame rate box focused
# and selected; a frame rate typed over it is then accepted. OK and Start
# write config.plist at once, before Quit. A stored resolution of 0 (which
# a recording would take as 640x480) is refused the same way.
source "$(dirname "$0")/lib.sh"
make_workdir

ROW_PREFERENCES=$(menu_row "Preferences...")
MOVIES="$HOME/Videos/Lumivex Screen Recorder"

# write_config [<key> <value>]: the profile, and a frame rate of 1000 or
# the value given.
write_config() {
  cat >"$WORK/config.plist" <<PLIST
<?xml version="1.0" encoding="utf-8"?>
<plist version="1.0">
  <dict>
    <key>Preferences</key>
    <dict>
      <key>ProfileName</key>
      <string>AVI (MPEG-4 + MP3)</string>
      <key>${1:-Framerate}</key>
      <string>${2:-1000}</string>
    </dict>
  </dict>
</plist>
PLIST
}

value_of() {
  grep -A1 "<key>$1</key>" "$WORK/config.plist" | sed -n '2s/ *<[a-z]*>\(.*\)<\/[a-z]*>/\1/p'
}

movie_count() { find "$MOVIES" -maxdepth 1 -type f -name 'Movie *' 2>/dev/null | wc -l; }

# refuse_then_type <dialog> <value> [<refused>]: Return in the dialog gives
# the message; once it is dismissed the dialog is still open and active, and
# <value> typed over the selected box is taken by Return.
refuse_then_type() {
  local dialog=$1
  xdotool key Return
  wait_message_box 10 "${3:-the frame rate 1000} was accepted"
  window_gone "$dialog" && fail "the dialog closed although the frame rate was refused"
  dismiss_message_box
  wait_for 5 window_gone "$BOX" || fail "the message did not close"
  wait_for 5 sh -c "[ \"\$(xdotool getactivewindow)\" = $dialog ]" || fail "the dialog is not active again"
  window_gone "$dialog" && fail "the dialog closed with the message"
  xdotool type --delay 60 "$2"
  xdotool key Return
  wait_for 5 window_gone "$dialog" || fail "the dialog did not take $2"
}

note "Preferences: 1000 refused, 30 taken and written at once"
write_config
start_app
wait_tray_icon
sleep 1.5  # the start-up pass of the overlay is still closing
open_tray_menu 1
choose_menu_item "$ROW_PREFERENCES"
wait_app_dialog 10 300 || fail "the preferences dialog did not appear"
refuse_then_type "$DIALOG" 30
[ "$(value_of Framerate)" = "30" ] || fail "OK did not write the frame rate at once: '$(value_of Framerate)'"
quit_via_menu
wait_app_exit 15 || fail "the program did not end after Quit"

note "Preferences: the resolution 0 refused, 800x600 taken"
write_config Resolution 0
start_app
wait_tray_icon
sleep 1.5
open_tray_menu 1
choose_menu_item "$ROW_PREFERENCES"
wait_app_dialog 10 300 || fail "the preferences dialog did not appear"
refuse_then_type "$DIALOG" 800x600 "the resolution 0"
grep -q "The resolution must be a width and a height" "$HOME/.local/state/lumivex/talvane.log" ||
  fail "the message did not say what a resolution must be"
[ "$(value_of Resolution)" = "800x600" ] || fail "OK did not write the resolution: '$(value_of Resolution)'"
quit_via_menu
wait_app_exit 15 || fail "the program did not end after Quit"

note "Start dialog: 1000 refused, 45 starts the recording and is written at once"
write_config
start_app
wait_tray_icon
sleep 1.5
open_tray_menu 1
choose_menu_item "$ROW_RECORD_SCREEN"
wait_app_dialog 10 300 || fail "the start dialog did not appear"
START_DIALOG=$DIALOG
refuse_then_type "$START_DIALOG" 45
[ "$(value_of Framerate)" = "45" ] || fail "Start did not write the frame rate at once: '$(value_of Framerate)'"
wait_for 10 sh -c "[ \$(find '$MOVIES' -maxdepth 1 -type f -name 'Movie *' | wc -l) -eq 1 ]" ||
  fail "Start did not begin a recording"
sleep 1
stop_recording_and_wait "$START_DIALOG"
xdotool key Return
wait_for 5 window_gone "$DIALOG" || fail "Finish did not close the stop dialog"
quit_via_menu
wait_app_exit 15 || fail "the program did not end after Quit"
[ "$(movie_count)" -eq 1 ] || fail "expected one movie"
note "ok"
