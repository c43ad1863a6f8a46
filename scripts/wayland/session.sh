#!/usr/bin/env bash
# Runs inside the Wayland test desktop's private session bus, as its
# unprivileged user (see scripts/wayland-desktop.sh, which copies this file
# into the desktop's folder $1). Starts headless sway, then what every
# Wayland session of the tests runs (lib/wayland-session.sh: PipeWire with a
# null sink, the portals) with the wlr portal backend, writes $1/env when all
# are up, and stays until sway ends (swaymsg exit); then ends the rest.
set -u
dir=$1 size=$2 xdpw=$3
SESSION_NAME="wayland session"
source "$dir/wayland-session.sh"

# sway first and alone: a SIGTERM while it is exiting crashes it.
session_end_first() {
  if [ -n "${SWAYSOCK:-}" ] && kill -0 "$COMPOSITOR_PID" 2>/dev/null; then
    swaymsg exit >/dev/null 2>&1
    wait_for --every 20 2 process_gone "$COMPOSITOR_PID"
  fi
}

export WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 WLR_HEADLESS_OUTPUTS=1
sed "s/@SIZE@/$size/" "$dir/sway.conf" > "$dir/sway.run.conf"
run_logged sway sway.log sway -c "$dir/sway.run.conf"
COMPOSITOR_PID=$!
sway_ready() {
  SWAYSOCK=$(ls "$rt"/sway-ipc.*.sock 2>/dev/null | head -n1)
  WAYLAND_DISPLAY=$(cd "$rt" && ls wayland-? 2>/dev/null | head -n1)
  [ -n "$SWAYSOCK" ] && [ -n "$WAYLAND_DISPLAY" ] && SWAYSOCK=$SWAYSOCK swaymsg -t get_outputs
}
wait_until 20 sway_ready || fail "sway did not come up"
export SWAYSOCK WAYLAND_DISPLAY
dbus-update-activation-environment WAYLAND_DISPLAY SWAYSOCK XDG_CURRENT_DESKTOP XDG_SESSION_TYPE XDG_RUNTIME_DIR

start_sound
run_logged xdg-desktop-portal-wlr xdpw.log "$xdpw" -l INFO
wait_until 10 has_name org.freedesktop.impl.portal.desktop.wlr || fail "the wlr portal backend did not come up"
start_portals

write_env WAYLAND_DISPLAY SWAYSOCK DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR XDG_CURRENT_DESKTOP XDG_SESSION_TYPE \
  PULSE_SERVER
run_until_compositor_ends sway
