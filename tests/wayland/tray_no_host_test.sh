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
note "ok"
