#!/usr/bin/env bash
# Runs inside the Wayland test desktop's private session bus, as its
# unprivileged user (see scripts/wayland-desktop.sh, which copies this file
# into the desktop's folder $1). Starts headless sway, PipeWire, WirePlumber,
# pipewire-pulse with a null sink, the portal backends and xdg-desktop-portal,
# writes $1/env when all are up, and stays until sway ends (swaymsg exit);
# then ends the rest. Logs go to $1/logs.
set -u
dir=$1 size=$2 xdpw=$3
logs=$dir/logs
rt=$XDG_RUNTIME_DIR
echo $$ > "$dir/session.pid"
NAMES=() PIDS=()
started() { NAMES+=("$1"); PIDS+=("$2"); }

teardown() {
  local i
  # sway first and alone: a SIGTERM while it is exiting crashes it.
  if [ -n "${SWAYSOCK:-}" ] && kill -0 "${PIDS[0]}" 2>/dev/null; then
    swaymsg exit >/dev/null 2>&1
    for ((i = 0; i < 100; i++)); do kill -0 "${PIDS[0]}" 2>/dev/null || break; sleep 0.02; done
  fi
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
  echo "wayland session: $*" >&2
  teardown
  exit 1
}

# wait_until <seconds> <command...>
wait_until() {
  local limit=$(( $1 * 40 )) i; shift
  for ((i = 0; i < limit; i++)); do
    "$@" >/dev/null 2>&1 && return 0
    kill -0 "${PIDS[0]}" 2>/dev/null || return 1
    sleep 0.025
  done
  return 1
}
has_name() { busctl --user status "$1"; }

export WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 WLR_HEADLESS_OUTPUTS=1
sed "s/@SIZE@/$size/" "$dir/sway.conf" > "$dir/sway.run.conf"
sway -c "$dir/sway.run.conf" >"$logs/sway.log" 2>&1 &
started sway $!
sway_ready() {
  SWAYSOCK=$(ls "$rt"/sway-ipc.*.sock 2>/dev/null | head -n1)
  WAYLAND_DISPLAY=$(cd "$rt" && ls wayland-? 2>/dev/null | head -n1)
  [ -n "$SWAYSOCK" ] && [ -n "$WAYLAND_DISPLAY" ] && SWAYSOCK=$SWAYSOCK swaymsg -t get_outputs
}
wait_until 20 sway_ready || fail "sway did not come up"
export SWAYSOCK WAYLAND_DISPLAY
dbus-update-activation-environment WAYLAND_DISPLAY SWAYSOCK XDG_CURRENT_DESKTOP XDG_SESSION_TYPE XDG_RUNTIME_DIR

pipewire >"$logs/pipewire.log" 2>&1 &
started pipewire $!
wait_until 10 test -S "$rt/pipewire-0" || fail "pipewire did not come up"
wireplumber >"$logs/wireplumber.log" 2>&1 &
started wireplumber $!
pipewire-pulse >"$logs/pipewire-pulse.log" 2>&1 &
started pipewire-pulse $!
export PULSE_SERVER="unix:$rt/pulse/native"
wait_until 10 pactl info || fail "pipewire-pulse did not come up"
# As on the X11 desktop: the default source is the monitor of a null sink,
# and a silent stream keeps the sink running so that a recording's first
# buffer comes at once.
pactl load-module module-null-sink sink_name=nullsink rate=44100 channels=2 >/dev/null ||
  fail "cannot make the null sink"
# The sink is made asynchronously: until the session manager has seen it,
# making it the default is "Not supported".
set_defaults() { pactl set-default-sink nullsink && pactl set-default-source nullsink.monitor; }
wait_until 10 set_defaults || fail "cannot set the defaults"
pacat --playback --latency-msec=80 --format=s16le --rate=44100 --channels=2 /dev/zero >/dev/null 2>&1 &
started keep-alive $!

# The backends are started here rather than by bus activation so that their
# logs are kept.
"$xdpw" -l INFO >"$logs/xdpw.log" 2>&1 &
started xdg-desktop-portal-wlr $!
wait_until 10 has_name org.freedesktop.impl.portal.desktop.wlr || fail "the wlr portal backend did not come up"
# Its Access interface lets the Screenshot portal answer without asking.
GDK_BACKEND=wayland /usr/libexec/xdg-desktop-portal-gtk -v >"$logs/xdpg.log" 2>&1 &
started xdg-desktop-portal-gtk $!
wait_until 10 has_name org.freedesktop.impl.portal.desktop.gtk || fail "the gtk portal backend did not come up"
/usr/libexec/xdg-desktop-portal -v >"$logs/xdp.log" 2>&1 &
started xdg-desktop-portal $!
wait_until 10 has_name org.freedesktop.portal.Desktop || fail "xdg-desktop-portal did not come up"

{
  echo "WAYLAND_DISPLAY=$WAYLAND_DISPLAY"
  echo "SWAYSOCK=$SWAYSOCK"
  echo "DBUS_SESSION_BUS_ADDRESS=$DBUS_SESSION_BUS_ADDRESS"
  echo "XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR"
  echo "XDG_CURRENT_DESKTOP=$XDG_CURRENT_DESKTOP"
  echo "XDG_SESSION_TYPE=wayland"
  echo "PULSE_SERVER=$PULSE_SERVER"
} > "$dir/env.tmp"
mv "$dir/env.tmp" "$dir/env"

# Until sway ends (swaymsg exit from scripts/wayland-desktop.sh). The wait
# names sway: a bare wait would also wait for the compositor's children.
wait "${PIDS[0]}"
echo "sway ended with status $?" >>"$logs/session.log"
teardown
exit 0
