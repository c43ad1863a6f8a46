#!/usr/bin/env bash
# Saves that say where they went, and the region again. On a session bus of
# the test's own with a stand-in notification server (fake_notifications.py)
# that offers buttons: a region saved with Ctrl+S (PNG, as the user chose)
# is named in a notification with its folder and size and the buttons "Open"
# and "Open Folder", whose choice opens the folder or the file (xdg-open);
# "Capture Last Region" saves at once the same rectangle of the screen as
# the drag before it; the paint program is handed the PNG the user chose;
# --capture-last-region --delay 2 takes the screen only after two seconds.
source "$(dirname "$0")/lib.sh"
make_workdir
# The desktop is black again for the tests after this one.
on_cleanup "xsetroot -solid black"
SNAPS="$HOME/Pictures/Lumivex Screen Recorder"

snapshots() { find "$SNAPS" -maxdepth 1 -name 'Snapshot - *' 2>/dev/null | sort; }
snapshot_count() { snapshots | wc -l; }
more_snapshots_than() { [ "$(snapshot_count)" -gt "$1" ]; }
newest_snapshot() { ls -t "$SNAPS"/Snapshot\ -\ * 2>/dev/null | head -1; }
# notice_field <n> <field>: a field of the n-th notification the server got.
notice_field() {
  sed -n "${1}p" "$WORK/notices.log" | /usr/bin/python3 -c \
    'import json, sys; v = json.load(sys.stdin)[sys.argv[1]]; print(" ".join(v) if isinstance(v, list) else v)' "$2"
}
notices() { [ -f "$WORK/notices.log" ] && wc -l <"$WORK/notices.log" || echo 0; }
more_notices_than() { [ "$(notices)" -gt "$1" ]; }
invoke() {  # invoke <notification id> <button key>
  dbus-send --session --type=method_call --dest=org.freedesktop.Notifications \
    /org/freedesktop/Notifications org.lumivex.test.FakeNotifications.Invoke "uint32:$1" "string:$2"
}

# The programs the buttons and the paint program start, which only note
# what they were given.
mkdir -p "$WORK/bin"
for tool in xdg-open painter; do
  printf '#!/bin/sh\necho "%s $*" >>"%s/started.log"\n' "$tool" "$WORK" >"$WORK/bin/$tool"
  chmod +x "$WORK/bin/$tool"
done
write_preferences SnapshotFormat png Painter "$(bin_text "$WORK/bin/painter")"

# One colour around the region (the toolbar is found on it), a pattern in it.
convert -size 1920x1080 xc:'rgb(200,180,60)' \
  -fill 'rgb(20,90,200)' -draw 'rectangle 300,200 499,349' \
  -fill 'rgb(230,40,40)' -draw 'rectangle 500,350 699,499' \
  -fill 'rgb(30,160,60)' -draw 'circle 600,260 600,220' "$WORK/screen.png"
display -window root "$WORK/screen.png"

# The test's own session bus, which starts no service by itself (the
# desktop's notification server would take the name), and its own server.
cat >"$WORK/bus.conf" <<CONF
<busconfig>
  <type>session</type>
  <listen>unix:dir=$WORK</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/>
  </policy>
</busconfig>
CONF
dbus-daemon --config-file="$WORK/bus.conf" --fork --nopidfile --print-address=3 --print-pid=4 \
  3>"$WORK/bus.address" 4>"$WORK/bus.pid" || fail "no session bus of our own"
export DBUS_SESSION_BUS_ADDRESS=$(head -1 "$WORK/bus.address")
on_cleanup "kill $(cat "$WORK/bus.pid") 2>/dev/null"
/usr/bin/python3 "$LUMIVEX_SOURCE_DIR/tests/desktop/fake_notifications.py" "$WORK/notices.log" &
SERVER=$!
on_cleanup "kill $SERVER 2>/dev/null"
server_up() { dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
  org.freedesktop.DBus.NameHasOwner string:org.freedesktop.Notifications | grep -q 'boolean true'; }
wait_for 10 server_up || fail "the stand-in notification server did not start"

PATH="$WORK/bin:$PATH" start_app
wait_tray_icon
sleep 1.5  # the start-up pass has closed

note "Capture Region, a drag, Ctrl+S"
open_overlay "$(menu_row capture-region)" 200x200+100+100
drag 300 200 700 500
xdotool key ctrl+s
wait_for 10 more_snapshots_than 0 || fail "Ctrl+S saved no snapshot"
first=$(newest_snapshot)
case "$first" in *.png) ;; *) fail "saved as $(basename "$first"), not as the PNG chosen" ;; esac
[ "$(identify -format '%wx%h' "$first")" = 400x300 ] || fail "the snapshot is $(identify -format '%wx%h' "$first")"
wait_for 10 more_notices_than 0 || fail "no notification of the saved snapshot"
note "notification: $(notice_field 1 summary) | $(notice_field 1 body | tr '\n' '|') | $(notice_field 1 actions)"
notice_field 1 body | grep -qxF "$(basename "$first")" || fail "the notification does not name the file"
notice_field 1 body | grep -qF "$SNAPS" || fail "the notification does not name the folder"
notice_field 1 body | grep -Eq '^[0-9.]+ (bytes|kB|MB)$' || fail "the notification gives no size"
notice_field 1 actions | grep -q 'open-file Open open-folder Open Folder' || fail "no buttons offered"
invoke "$(notice_field 1 id)" open-folder
wait_for 5 grep -qxF "xdg-open $SNAPS" "$WORK/started.log" || fail "\"Open Folder\" did not open the folder"
invoke "$(notice_field 1 id)" open-file
wait_for 5 grep -qxF "xdg-open $first" "$WORK/started.log" || fail "\"Open\" did not open the snapshot"

note "Capture Last Region"
sleep 1  # a second name: snapshots of one second are numbered
open_tray_menu 1
choose_menu_item "$(menu_row capture-last-region)"
wait_for 10 more_snapshots_than 1 || fail "Capture Last Region saved no snapshot"
again=$(newest_snapshot)
[ "$(identify -format '%wx%h' "$again")" = 400x300 ] || fail "the last region came out $(identify -format '%wx%h' "$again")"
differ=$(compare -metric AE "$first" "$again" null: 2>&1)
[ "$differ" = 0 ] || fail "Capture Last Region took another rectangle ($differ pixels differ)"
wait_for 10 more_notices_than 1 || fail "no notification of the second snapshot"
notice_field 2 body | grep -qxF "$(basename "$again")" || fail "the second notification does not name its file"

note "the paint program gets the PNG"
open_overlay "$(menu_row capture-region)" 200x200+100+100
drag 300 200 700 500
find_toolbar 900x250+0+504
click_tool "$BTN_PAINTER"
wait_for 10 grep -q '^painter ' "$WORK/started.log" || fail "the paint program was not started"
painted=$(sed -n 's/^painter //p' "$WORK/started.log" | tail -1)
case "$painted" in "$SNAPS"/*.png) ;; *) fail "the paint program was handed '$painted', not a PNG" ;; esac

note "--capture-last-region --delay 2"
count=$(snapshot_count)
sleep 1
( cd "$WORK" && PATH="$WORK/bin:$PATH" ./talvane --capture-last-region --delay 2 ) >/dev/null 2>&1 ||
  fail "the command did not reach the running program"
sleep 1
[ "$(snapshot_count)" -eq "$count" ] || fail "the snapshot did not wait its two seconds"
wait_for 10 more_snapshots_than "$count" || fail "no snapshot after the delay"

quit_via_menu
wait_app_exit 15 || fail "the program did not end after Quit"
grep -q '<key>LastRegion</key>' "$WORK/config.plist" || fail "the last region was not kept"
note "ok"
