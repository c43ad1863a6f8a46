#!/usr/bin/env bash
# The command line on Wayland, where it is how a desktop's own shortcuts
# reach the program: a command goes to the running program (--capture-region
# opens its overlay, which copies a dragged region), a plain second start
# leaves one tray item and tells the user, and --quit ends the program.
source "$(dirname "$0")/lib.sh"
make_workdir
start_content "$SCREEN_W" "$SCREEN_H"
start_watcher
watch_notifications
start_app
wait_tray_item

# talvane_cli <args...>: the command line as the desktop's user, which must
# end within 10 s; its status in CLI_STATUS.
talvane_cli() {
  as_session env --chdir="$WORK" timeout 10 ./talvane "$@" >"$WORK/cli.out" 2>&1
  CLI_STATUS=$?
  [ "$CLI_STATUS" -ne 124 ] || fail "talvane $* did not end within 10 s"
}
items() { grep -c '"event": "item"' "$WORK/watcher.log"; }

talvane_cli
[ "$CLI_STATUS" -eq 0 ] || fail "a second start ended with status $CLI_STATUS: $(cat "$WORK/cli.out")"
wait_notification 5 "is already running" || fail "the running program did not tell it is already running"
sleep 1
[ "$(items)" -eq 1 ] || fail "$(items) tray items after a second start"
note "second start: one item, the user told"

talvane_cli --capture-region
[ "$CLI_STATUS" -eq 0 ] || fail "--capture-region ended with status $CLI_STATUS"
sleep 1.5   # the overlay takes the screenshot and shows itself
drag 800 200 1040 360
pointer move 920 280 click left sleep 80 click left
sleep 1
as_session timeout 5 wl-paste --type image/png >"$WORK/clip.png" || fail "--capture-region copied nothing"
read -r w h < <(identify -format '%w %h\n' "$WORK/clip.png") || fail "the clipboard holds no picture"
near "$w" 240 1 && near "$h" 160 1 || fail "the copied picture is ${w}x${h}, not 240x160"
note "--capture-region: ${w}x${h} copied"

talvane_cli --quit
[ "$CLI_STATUS" -eq 0 ] || fail "--quit ended with status $CLI_STATUS"
wait_app_exit 15 || fail "--quit did not end the program"
note "ok"
