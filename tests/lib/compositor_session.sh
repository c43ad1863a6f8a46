# The compositor session the Wayland desktops' tests run in (sway's,
# tests/wayland, and GNOME Shell's, tests/gnome): the program and the
# test's helpers run as the desktop's user (the compositors refuse root)
# with the session's environment, from a work folder that user owns.
# Sourced by those two drivers after tests/lib/common.sh; each driver says
# which desktop (use_session) and adds its own verbs: windows (the
# compositor's window list), screen_picture, the tray, input.

# use_session <variable> <desktop> <user>: the test runs on the desktop
# whose environment file the variable names (skipped without one); the
# session's user and environment are then SESSION_USER and SESSION_ENV.
use_session() {
  require_desktop "$1" "$2"
  SESSION_USER=$3
  mapfile -t SESSION_ENV <"${!1}"
}

# as_session <command...>: the command as the desktop's user with the
# session's environment (and the test's HOME once make_workdir ran).
# Background starts use "${SESSION_ARGV[@]}" after session_argv directly, so
# that $! is the started program itself (setpriv and env exec).
session_argv() {
  local home=${WORK:+$WORK/home}
  SESSION_ARGV=(setpriv --reuid="$SESSION_USER" --regid="$SESSION_USER" --init-groups
    env -i PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 NO_AT_BRIDGE=1 HOME="${home:-/nonexistent}"
    ${home:+XDG_CONFIG_HOME=$home/.config XDG_STATE_HOME=$home/.local/state} "${SESSION_ENV[@]}")
}
as_session() {
  session_argv
  "${SESSION_ARGV[@]}" "$@"
}
# The launcher of start_app and start_helper (tests/lib/program.sh).
desktop_argv() {
  session_argv
  DESKTOP_ARGV=("${SESSION_ARGV[@]}")
}

# make_session_workdir <name> <helper file>...: $WORK (make_work_copy) with
# the test's helpers copied in, all owned by the desktop's user (the build
# folder may not be readable by it).
make_session_workdir() {
  make_work_copy "$1" Videos Pictures .config .local/state
  shift
  cp "$@" "$WORK/"
  chown -R "$SESSION_USER:" "$WORK"
}

# What fail shows: the program's output and log, the tray watcher's events,
# a picture of the screen (the driver's screen_picture, kept as
# /tmp/<FAILED_PICTURE>-<test>.png) and the compositor's windows.
fail_report() {
  local picture
  picture="/tmp/$FAILED_PICTURE-$(basename "$0" .sh).png"
  if [ -n "$WORK" ]; then
    show_tail "program output" "$WORK/app.log"
    show_tail "program log" "$WORK/home/.local/state/lumivex/talvane.log"
    [ -f "$WORK/watcher.log" ] && { echo "--- tray watcher:"; cut -c1-400 "$WORK/watcher.log"; }
    screen_picture "$WORK/failed.png" 2>/dev/null && cp "$WORK/failed.png" "$picture" &&
      echo "--- screen: $picture"
  fi
  echo "--- windows (pid app_id x y w h focused title):"
  windows 2>/dev/null
}

# ---- the program's windows (from the driver's windows: pid, app_id, x, y,
# width, height, focused (0/1), title) ----

# app_window [min width]: "x y w h title" of the program's focused window at
# least that wide.
app_window() {
  windows | awk -v pid="$APP_PID" -v minw="${1:-0}" \
    '$1 == pid && $7 == 1 && $5 >= minw { t = $8; for (i = 9; i <= NF; i++) t = t " " $i; print $3, $4, $5, $6, t; f = 1; exit } END { exit !f }'
}

# app_dialog_shown <min width> [title]: app_window, at least that wide and
# so titled; sets DIALOG ("x y w h title").
app_dialog_shown() {
  DIALOG=$(app_window "$1") && { [ -z "${2:-}" ] || [ "${DIALOG#* * * * }" = "$2" ]; }
}

# wait_app_dialog <seconds> <min width> [title]: a window of the program at
# least that wide (and so titled) has the focus; sets DIALOG. Timed by the
# clock where the driver sets SLOW_WINDOWS (one look at the windows takes a
# while there under load).
wait_app_dialog() {
  wait_for ${SLOW_WINDOWS:+--clock} "$1" app_dialog_shown "$2" "${3:-}"
}

no_app_dialog() { ! app_window 300; }

# No window of the program at all.
no_app_window() { ! windows | awk -v pid="$APP_PID" '$1 == pid { f = 1 } END { exit !f }'; }

# ---- screen content and sound ----

# content_window <width> <height>: content_window.py (a red or blue left
# half, switching every 100 ms, and a green right half) of that size; it has
# shown and stands where the driver's content_placed wants it (else 1).
content_window() {
  start_helper "$WORK/content.log" python3 "$WORK/content_window.py" "$1" "$2"
  CONTENT_PID=$HELPER_PID
  wait_for 10 grep -q shown "$WORK/content.log" || fail "the content window did not show: $(cat "$WORK/content.log")"
  wait_for 5 content_placed || return 1
  sleep 0.3
}
RED="230 40 40"; BLUE="40 40 230"; GREEN="40 200 60"

# make_speech makes a spoken phrase (before the recording: it takes a
# moment); start_speech <times> plays it <times> times into the sound server,
# in the background (SPEECH_PID); stop_speech ends it early.
make_speech() {
  as_session espeak-ng -w "$WORK/speech.wav" "The quick brown fox jumps over the lazy dog. One two three four five." ||
    fail "espeak-ng could not make the test phrase"
}
start_speech() {
  ( for ((i = 0; i < $1; i++)); do as_session paplay "$WORK/speech.wav"; done ) >/dev/null 2>&1 &
  SPEECH_PID=$!
  on_cleanup "kill $SPEECH_PID 2>/dev/null"
}
stop_speech() { kill "$SPEECH_PID" 2>/dev/null; wait "$SPEECH_PID" 2>/dev/null; }
