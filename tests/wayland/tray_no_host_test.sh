#!/usr/bin/env bash
# A Wayland desktop whose panel shows no status items (no watcher on the
# bus): the program cannot be seen there, so it says so at once in a message
# instead of running on invisibly.
source "$(dirname "$0")/lib.sh"
make_workdir
start_app
for ((i = 0; i < 150; i++)); do
  title=$(app_window 0 | cut -d' ' -f5-) && [ "$title" = "Message" ] && break
  sleep 0.1
done
[ "$title" = "Message" ] || fail "no message about the missing status icon host (focused: \"$title\")"
# The advice is wrapped into lines that can be read, not one line as wide
# as the screen (whose end the desktop cuts off).
read -r _ _ width _ <<<"$(app_window 0)"
note "message box width ${width}px on a ${SCREEN_W}px screen"
[ $((width * 4)) -le $((SCREEN_W * 3)) ] || fail "the message box is ${width}px wide on a ${SCREEN_W}px screen"
grep -q "AppIndicator and KStatusNotifierItem Support" "$WORK/home/.local/state/lumivex/talvane.log" ||
  fail "the message does not name GNOME's AppIndicator extension"
note "ok"
