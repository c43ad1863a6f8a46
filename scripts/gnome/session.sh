#!/usr/bin/env bash
# Runs inside the GNOME test desktop's private session bus, as its
# unprivileged user (see scripts/gnome-desktop.sh, which copies this file
# into the desktop's folder $1). Starts a private "system" bus, PipeWire,
# WirePlumber, pipewire-pulse with a null sink, headless GNOME Shell with
# the given extensions, the portal backends and xdg-desktop-portal, writes
# $1/env when all are up, and stays until GNOME Shell ends; then ends the
# rest. Logs go to $1/logs.
set -u
dir=$1 size=$2 extensions=$3
logs=$dir/logs
rt=$XDG_RUNTIME_DIR
echo $$ > "$dir/session.pid"
NAMES=() PIDS=()
SHELL_PID=""
started() { NAMES+=("$1"); PIDS+=("$2"); }

teardown() {
  local i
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
  echo "gnome session: $*" >&2
  teardown
  exit 1
}

# wait_until <seconds> <command...>; gives up early when GNOME Shell, once
# started, has ended.
wait_until() {
  local limit=$(( $1 * 40 )) i; shift
  for ((i = 0; i < limit; i++)); do
    "$@" >/dev/null 2>&1 && return 0
    [ -z "$SHELL_PID" ] || kill -0 "$SHELL_PID" 2>/dev/null || return 1
    sleep 0.025
  done
  return 1
}
has_name() { busctl --user status "$1"; }

# GNOME Shell asks logind on the system bus when /run/systemd/seats exists,
# and hangs at start when no system bus answers: a private bus stands in.
dbus-daemon --session --nofork --address="unix:path=$rt/system_bus_socket" >"$logs/system-bus.log" 2>&1 &
started system-bus $!
export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$rt/system_bus_socket"
wait_until 5 test -S "$rt/system_bus_socket" || fail "the private system bus did not come up"

pipewire >"$logs/pipewire.log" 2>&1 &
started pipewire $!
wait_until 10 test -S "$rt/pipewire-0" || fail "pipewire did not come up"
wireplumber >"$logs/wireplumber.log" 2>&1 &
started wireplumber $!
pipewire-pulse >"$logs/pipewire-pulse.log" 2>&1 &
started pipewire-pulse $!
export PULSE_SERVER="unix:$rt/pulse/native"
wait_until 10 pactl info || fail "pipewire-pulse did not come up"
# As on the other desktops: the default source is the monitor of a null
# sink, and a silent stream keeps the sink running so that a recording's
# first buffer comes at once.
pactl load-module module-null-sink sink_name=nullsink rate=44100 channels=2 >/dev/null ||
  fail "cannot make the null sink"
# Until the session manager has seen the sink, making it the default is
# "Not supported".
set_defaults() { pactl set-default-sink nullsink && pactl set-default-source nullsink.monitor; }
wait_until 10 set_defaults || fail "cannot set the defaults"
pacat --playback --latency-msec=80 --format=s16le --rate=44100 --channels=2 /dev/zero >/dev/null 2>&1 &
started keep-alive $!

# Read by GNOME Shell at start (dconf, through the session bus).
gsettings set org.gnome.shell enabled-extensions "$extensions" || fail "cannot enable the extensions"
gsettings set org.gnome.desktop.interface enable-animations false || fail "cannot turn animations off"
# Banners ("Screen Lock disabled", "System was put in unsafe mode") would
# cover the top of the screen in the tests' pictures.
gsettings set org.gnome.desktop.notifications show-banners false || fail "cannot turn banners off"

gnome-shell --headless --wayland --no-x11 --virtual-monitor "$size" >"$logs/gnome-shell.log" 2>&1 &
started gnome-shell $!
SHELL_PID=$!
shell_ready() {
  test -S "$rt/wayland-0" && has_name org.gnome.Shell && has_name org.gnome.Mutter.ScreenCast
}
wait_until 60 shell_ready || fail "gnome-shell did not come up"
# The tests' tools need unsafe mode (the test extension) and the desktop
# itself, not the overview, on the screen.
shell_settled() {
  gdbus call --session -d org.gnome.Shell -o /org/gnome/Shell -m org.gnome.Shell.Eval \
    '!Main.layoutManager._startingUp && !Main.overview.visible && global.context.unsafe_mode' |
    grep -qF "(true, 'true')"
}
wait_until 30 shell_settled || fail "gnome-shell did not settle (unsafe mode on, overview hidden)"
export WAYLAND_DISPLAY=wayland-0
dbus-update-activation-environment WAYLAND_DISPLAY XDG_CURRENT_DESKTOP XDG_SESSION_TYPE XDG_RUNTIME_DIR PULSE_SERVER

# The backends are started here rather than by bus activation so that their
# logs are kept.
/usr/libexec/xdg-desktop-portal-gnome >"$logs/xdpgnome.log" 2>&1 &
started xdg-desktop-portal-gnome $!
wait_until 15 has_name org.freedesktop.impl.portal.desktop.gnome || fail "the gnome portal backend did not come up"
GDK_BACKEND=wayland /usr/libexec/xdg-desktop-portal-gtk -v >"$logs/xdpg.log" 2>&1 &
started xdg-desktop-portal-gtk $!
wait_until 10 has_name org.freedesktop.impl.portal.desktop.gtk || fail "the gtk portal backend did not come up"
/usr/libexec/xdg-desktop-portal -v >"$logs/xdp.log" 2>&1 &
started xdg-desktop-portal $!
wait_until 10 has_name org.freedesktop.portal.Desktop || fail "xdg-desktop-portal did not come up"

{
  echo "WAYLAND_DISPLAY=$WAYLAND_DISPLAY"
  echo "DBUS_SESSION_BUS_ADDRESS=$DBUS_SESSION_BUS_ADDRESS"
  echo "DBUS_SYSTEM_BUS_ADDRESS=$DBUS_SYSTEM_BUS_ADDRESS"
  echo "XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR"
  echo "XDG_CURRENT_DESKTOP=$XDG_CURRENT_DESKTOP"
  echo "XDG_SESSION_TYPE=wayland"
  echo "PULSE_SERVER=$PULSE_SERVER"
} > "$dir/env.tmp"
mv "$dir/env.tmp" "$dir/env"

# Until GNOME Shell ends (scripts/gnome-desktop.sh ends this script, whose
# trap ends the rest). The wait names the shell: a bare wait would wait for
# every child.
wait "$SHELL_PID"
echo "gnome session: gnome-shell ended with status $?" >&2
teardown
exit 0
