# The program's life in a test: its private folder, its start, its end and
# the teardown of what the test started. The desktops' drivers
# (tests/*/lib.sh) build their make_workdir and start_app on these.

# make_work_copy <name> <home folder>...: $WORK, a new folder
# /tmp/<name>.XXXXXX holding a copy of the program's output folder (without
# a settings file) and a private home, $WORK/home, with the given folders
# in it. MOVIE_DIR is where the program puts its movies there.
make_work_copy() {
  local dir
  WORK=$(mktemp -d "/tmp/$1.XXXXXX")
  shift
  cp -r "$LUMIVEX_OUTPUT_DIR"/. "$WORK"/
  rm -f "$WORK/config.plist" "$WORK/config.plist.bad"
  for dir in "$@"; do mkdir -p "$WORK/home/$dir"; done
  MOVIE_DIR="$WORK/home/Videos/Lumivex Screen Recorder"
}

# launch_in [--append] <folder> <command...>: the program, started in the
# background in that folder (its base folder) by the command, which ends in
# exec of it, so that APP_PID is the program's own process. Its output goes
# to $WORK/app.log, after what is there with --append.
launch_in() {
  local append=""
  [ "$1" = --append ] && { append=1; shift; }
  local dir=$1
  shift
  if [ -n "$append" ]; then
    (cd "$dir" && exec "$@") >>"$WORK/app.log" 2>&1 &
  else
    (cd "$dir" && exec "$@") >"$WORK/app.log" 2>&1 &
  fi
  APP_PID=$!
}

# The launcher of what a test starts on the desktop, in DESKTOP_ARGV:
# nothing, or on a desktop whose driver has desktop_argv (the Wayland ones:
# the desktop's user and environment) what that fills in. The launcher
# execs what it starts, so $! is the started program itself.
desktop_launcher() {
  DESKTOP_ARGV=()
  if declare -F desktop_argv >/dev/null; then desktop_argv; fi
}

# start_app [args...]: the program, started in $WORK through the desktop's
# launcher; its output goes to $WORK/app.log (after what is there when the
# driver sets APP_LOG_APPEND).
start_app() {
  desktop_launcher
  launch_in ${APP_LOG_APPEND:+--append} "$WORK" "${DESKTOP_ARGV[@]}" ./talvane "$@"
}

# wait_app_exit <seconds>: the program ended within that time; its exit
# status is then in APP_STATUS.
wait_app_exit() {
  wait_for "$1" process_gone "$APP_PID" || return 1
  wait "$APP_PID"
  APP_STATUS=$?
  APP_PID=""
  return 0
}

# wait_app_exit_without_gtk_criticals <seconds>: wait_app_exit, and the
# program had no complaint from GTK on the way (a critical is a call on a
# widget that is not one).
wait_app_exit_without_gtk_criticals() {
  wait_app_exit "$1" || return 1
  if grep -q -- "-CRITICAL \*\*" "$WORK/app.log"; then
    grep -- "-CRITICAL" "$WORK/app.log" | head -3 >&2
    fail "GTK complained while the program ran"
  fi
}

# ---- the test's own helpers on the desktop ----

# start_helper <log> <command...>: a helper of the test (a watcher, a
# monitor, a window of known content) started in the background on the
# desktop through its launcher, its output in <log>; HELPER_PID is its own
# process.
start_helper() {
  local log=$1
  shift
  desktop_launcher
  "${DESKTOP_ARGV[@]}" "$@" >"$log" 2>&1 &
  HELPER_PID=$!
}

# The desktop notifications the program sends from now on go to
# $WORK/notifications.log; wait_notification <seconds> <text> waits for one.
watch_notifications() {
  start_helper "$WORK/notifications.log" \
    dbus-monitor --session "interface='org.freedesktop.Notifications',member='Notify'"
  NOTIFY_MONITOR=$HELPER_PID
  on_cleanup "kill $NOTIFY_MONITOR 2>/dev/null"
  sleep 0.5
}
wait_notification() { wait_for "$1" grep -q -- "$2" "$WORK/notifications.log"; }

# ---- teardown ----

# Tests that start more than the program register its teardown with
# on_cleanup <command>; the latest runs first, so what was started last ends
# first. cleanup also ends the processes named in APP_PID, WATCHER_PID and
# CONTENT_PID and removes $WORK (unless KEEP_WORK is set).
ON_CLEANUP=${ON_CLEANUP:-}
on_cleanup() { ON_CLEANUP="$1${ON_CLEANUP:+; $ON_CLEANUP}"; }
cleanup() {
  local p
  for p in ${APP_PID:-} ${WATCHER_PID:-} ${CONTENT_PID:-}; do
    kill "$p" 2>/dev/null && wait "$p" 2>/dev/null
  done
  [ -n "$ON_CLEANUP" ] && eval "$ON_CLEANUP"
  [ -n "${WORK:-}" ] && [ -z "${KEEP_WORK:-}" ] && rm -rf "$WORK"
  return 0
}
