# Sourced by the Wayland desktops' session scripts (wayland/session.sh,
# gnome/session.sh), which run inside the desktop's private session bus as
# its unprivileged user; lib/session-user.sh copies this file and
# tests/lib/wait.sh into the desktop's folder beside them. What both
# sessions run beside their compositor (PipeWire with a null sink, the GTK
# portal backend and xdg-desktop-portal), each program started under a name
# for the teardown, the environment file that says the session is up, and
# the teardown. Logs go to <folder>/logs.
# The session script sets, before sourcing: dir (the desktop's folder) and
# SESSION_NAME (its messages' prefix); once its compositor runs,
# COMPOSITOR_PID (a wait gives up when it has ended). It may define
# session_end_first, which the teardown runs before it ends the rest.

logs=$dir/logs
rt=$XDG_RUNTIME_DIR
# shellcheck source=../../tests/lib/wait.sh
source "$dir/wait.sh"
echo $$ > "$dir/session.pid"
NAMES=() PIDS=()
COMPOSITOR_PID=""
started() { NAMES+=("$1"); PIDS+=("$2"); }

# run_logged <name> <log file> <command...>: started in the background, its
# output in $logs/<log file>; the teardown ends it.
run_logged() {
  local name=$1 log=$2
  shift 2
  "$@" >"$logs/$log" 2>&1 &
  started "$name" $!
}

teardown() {
  local i
  if declare -F session_end_first >/dev/null; then session_end_first; fi
  for ((i = ${#PIDS[@]} - 1; i >= 0; i--)); do
    kill -0 "${PIDS[$i]}" 2>/dev/null || continue
    kill "${PIDS[$i]}" 2>/dev/null
  done
  for ((i = ${#PIDS[@]} - 1; i >= 0; i--)); do
    wait "${PIDS[$i]}" 2>/dev/null
  done
}
trap 'teardown; exit 143' TERM INT HUP

fail() {
  echo "$SESSION_NAME: $*" >&2
  teardown
  exit 1
}

# wait_until <seconds> <command...>; gives up early when the compositor,
# once started, has ended.
wait_until() { wait_for --every 25 ${COMPOSITOR_PID:+--while "$COMPOSITOR_PID"} "$@"; }
has_name() { busctl --user status "$1"; }

# PipeWire, WirePlumber and pipewire-pulse; as on the X11 desktop, the
# default source is the monitor of a null sink, and a silent stream keeps
# the sink running so that a recording's first buffer comes at once.
# Exports PULSE_SERVER.
start_sound() {
  run_logged pipewire pipewire.log pipewire
  wait_until 10 test -S "$rt/pipewire-0" || fail "pipewire did not come up"
  run_logged wireplumber wireplumber.log wireplumber
  run_logged pipewire-pulse pipewire-pulse.log pipewire-pulse
  export PULSE_SERVER="unix:$rt/pulse/native"
  wait_until 10 pactl info || fail "pipewire-pulse did not come up"
  pactl load-module module-null-sink sink_name=nullsink rate=44100 channels=2 >/dev/null ||
    fail "cannot make the null sink"
  # The sink is made asynchronously: until the session manager has seen it,
  # making it the default is "Not supported".
  wait_until 10 set_defaults || fail "cannot set the defaults"
  pacat --playback --latency-msec=80 --format=s16le --rate=44100 --channels=2 /dev/zero >/dev/null 2>&1 &
  started keep-alive $!
}
set_defaults() { pactl set-default-sink nullsink && pactl set-default-source nullsink.monitor; }

# After the desktop's own portal backend: GTK's (its Access interface lets
# the Screenshot portal answer without asking) and xdg-desktop-portal. The
# backends are started here rather than by bus activation so that their
# logs are kept.
start_portals() {
  GDK_BACKEND=wayland run_logged xdg-desktop-portal-gtk xdpg.log /usr/libexec/xdg-desktop-portal-gtk -v
  wait_until 10 has_name org.freedesktop.impl.portal.desktop.gtk || fail "the gtk portal backend did not come up"
  run_logged xdg-desktop-portal xdp.log /usr/libexec/xdg-desktop-portal -v
  wait_until 10 has_name org.freedesktop.portal.Desktop || fail "xdg-desktop-portal did not come up"
}

# write_env <variable>...: <folder>/env, the named variables of the session
# for its clients, written whole: its presence says the session is up.
write_env() {
  local v
  for v in "$@"; do echo "$v=${!v}"; done > "$dir/env.tmp"
  mv "$dir/env.tmp" "$dir/env"
}

# run_until_compositor_ends <name>: stays until the compositor ends, then
# ends the rest. The wait names the compositor: a bare wait would also wait
# for its children and every other program of the session.
run_until_compositor_ends() {
  wait "$COMPOSITOR_PID"
  echo "$SESSION_NAME: $1 ended with status $?" >&2
  teardown
  exit 0
}
