#!/usr/bin/env bash
# A movie folder that cannot take the movie: the recording runs, and when it
# stops the user is told why nothing could be written.
source "$(dirname "$0")/lib.sh"
make_workdir

hex() { printf '%s' "$1" | od -An -tx1 | tr -d ' \n' | tr 'a-f' 'A-F'; }
cat > "$WORK/config.plist" <<PLIST
<?xml version="1.0" encoding="utf-8"?>
<plist version="1.0">
  <dict>
    <key>Preferences</key>
    <dict>
      <key>MoviePath</key>
      <string>bin$(hex /dev/null/movies)</string>
    </dict>
  </dict>
</plist>
PLIST

start_app
wait_tray_icon
record_screen_via_menu
sleep 2
stop_record_via_menu
wait_message_box 10 "the failed write was not reported"
note "reported: $(grep -m1 "Could not open" "$WORK/app.log" || true)"
dismiss_message_box
sleep 0.5
quit_via_menu
wait_app_exit 15 || fail "the program did not end after Quit"
note "ok"
