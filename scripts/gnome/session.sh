#!/usr/bin/env bash
# Runs inside the GNOME test desktop's private session bus, as its
# unprivileged user (see scripts/gnome-desktop.sh, which copies this file
# into the desktop's folder $1). Starts a private "system" bus, then what
# every Wayland session of the tests runs (lib/wayland-session.sh: PipeWire
# with a null sink, the portals) around headless GNOME Shell with the given
# extensions and the gnome portal backend, writes $1/env when all are up,
# and stays until GNOME Shell ends; then ends the rest.
set -u
dir=$1 size=$2 extensions=$3
SESSION_NAME="gnome session"
source "$dir/wayland-session.sh"

# GNOME Shell asks logind on the system bus when /run/systemd/seats exists,
# and hangs at start when no system bus answers: a private bus stands in.
run_logged system-bus system-bus.log dbus-daemon --session --nofork --address="unix:path=$rt/system_bus_socket"
export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$rt/system_bus_socket"
wait_until 5 test -S "$rt/system_bus_socket" || fail "the private system bus did not come up"

start_sound

# Read by GNOME Shell at start (dconf, through the session bus).
gsettings set org.gnome.shell enabled-extensions "$extensions" || fail "cannot enable the extensions"
gsettings set org.gnome.desktop.interface enable-animations false || fail "cannot turn animations off"
# Banners ("Screen Lock disabled", "System was put in unsafe mode") would
# cover the top of the screen in the tests' pictures.
gsettings set org.gnome.desktop.notifications show-banners false || fail "cannot turn banners off"

run_logged gnome-shell gnome-shell.log gnome-shell --headless --wayland --no-x11 --virtual-monitor "$size"
COMPOSITOR_PID=$!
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
# The desktop's notifications (org.freedesktop.Notifications) are GNOME
# Shell's own service, which a login session starts with the shell; without
# it a notification would start whatever other server is installed.
gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus \
  -m org.freedesktop.DBus.StartServiceByName org.gnome.Shell.Notifications 0 >/dev/null ||
  fail "GNOME Shell's notification service did not start"
wait_until 15 has_name org.freedesktop.Notifications || fail "GNOME Shell's notification service took no name"

run_logged xdg-desktop-portal-gnome xdpgnome.log /usr/libexec/xdg-desktop-portal-gnome
wait_until 15 has_name org.freedesktop.impl.portal.desktop.gnome || fail "the gnome portal backend did not come up"
start_portals

write_env WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS DBUS_SYSTEM_BUS_ADDRESS XDG_RUNTIME_DIR XDG_CURRENT_DESKTOP \
  XDG_SESSION_TYPE PULSE_SERVER
run_until_compositor_ends gnome-shell
