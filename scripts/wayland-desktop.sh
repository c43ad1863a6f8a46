# Sourced by scripts/test (and usable by hand, as root): starts and stops the
# headless Wayland desktop the Wayland tests (tests/wayland) run in: headless
# sway (no Xwayland), PipeWire with WirePlumber and pipewire-pulse (default
# source: the monitor of a null sink), xdg-desktop-portal with the wlr
# backend (screen cast, screenshot) and the gtk backend, all on one private
# session bus. sway refuses to run as root, so the whole session runs as an
# unprivileged user, made here when missing.
#   start_wayland_desktop <backend-dir>  <backend-dir> holds the patched
#                          xdg-desktop-portal-wlr-shm (scripts/build-portal-backend).
#                          Exports LUMIVEX_WAYLAND_ENV (a file of VAR=value
#                          lines for the session's clients) and
#                          LUMIVEX_WAYLAND_USER. Nothing else of the caller's
#                          environment changes, so the X11 desktop is untouched.
#   stop_wayland_desktop   ends it and removes its files
#   wayland_desktop_logs   prints the session's logs (for a failed start)
# LUMIVEX_WAYLAND_SIZE (default 1280x720) sets the output's size.

LV_WL_USER=${LUMIVEX_WAYLAND_USER:-lumivex-wl}
LV_WL_DIR=""
LV_WL_PID=""

# lv_wl_as_user <command...>: the command as the desktop's user, in its session.
lv_wl_as_user() {
  local vars=()
  [ -f "$LV_WL_DIR/env" ] && mapfile -t vars <"$LV_WL_DIR/env"
  setpriv --reuid="$LV_WL_USER" --regid="$LV_WL_USER" --init-groups \
    env -i PATH=/usr/local/bin:/usr/bin:/bin HOME="$LV_WL_DIR/home" "${vars[@]}" "$@"
}

wayland_desktop_logs() {
  local f
  [ -n "$LV_WL_DIR" ] || return 0
  for f in "$LV_WL_DIR"/logs/*; do
    [ -s "$f" ] || continue
    echo "--- $f (last lines)"
    tail -n 25 "$f"
  done
}

start_wayland_desktop() {
  local backend="$1/xdg-desktop-portal-wlr-shm" here i
  here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
  [ -x "$backend" ] || { echo "wayland desktop: no $backend (run scripts/build-portal-backend)" >&2; return 1; }
  if ! id "$LV_WL_USER" >/dev/null 2>&1; then
    useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$LV_WL_USER" || return 1
  fi
  # xdg-desktop-portal-wlr writes every screenshot to this fixed file and
  # fails when one of another user is left there.
  rm -f /tmp/out.png
  LV_WL_DIR=$(mktemp -d /tmp/lumivex-wayland.XXXXXX) || return 1
  mkdir -p "$LV_WL_DIR"/{runtime,logs,home,config/xdg-desktop-portal-wlr}
  cp "$here/wayland/session.sh" "$here/wayland/sway.conf" "$LV_WL_DIR/"
  cp "$here/wayland/xdpw.conf" "$LV_WL_DIR/config/xdg-desktop-portal-wlr/config"
  chown -R "$LV_WL_USER:" "$LV_WL_DIR"
  chmod 700 "$LV_WL_DIR/runtime"
  chmod 755 "$LV_WL_DIR"
  setpriv --reuid="$LV_WL_USER" --regid="$LV_WL_USER" --init-groups --reset-env \
    env XDG_RUNTIME_DIR="$LV_WL_DIR/runtime" XDG_CONFIG_HOME="$LV_WL_DIR/config" HOME="$LV_WL_DIR/home" \
        XDG_CURRENT_DESKTOP=sway XDG_SESSION_TYPE=wayland PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 NO_AT_BRIDGE=1 \
    dbus-run-session -- bash "$LV_WL_DIR/session.sh" "$LV_WL_DIR" "${LUMIVEX_WAYLAND_SIZE:-1280x720}" "$backend" \
    >"$LV_WL_DIR/logs/session.log" 2>&1 &
  LV_WL_PID=$!
  for ((i = 0; i < 300; i++)); do
    [ -f "$LV_WL_DIR/env" ] && break
    kill -0 "$LV_WL_PID" 2>/dev/null || break
    sleep 0.1
  done
  if [ ! -f "$LV_WL_DIR/env" ]; then
    echo "wayland desktop: did not come up" >&2
    return 1
  fi
  export LUMIVEX_WAYLAND_ENV="$LV_WL_DIR/env" LUMIVEX_WAYLAND_USER="$LV_WL_USER"
  echo "wayland desktop as $LV_WL_USER (files in $LV_WL_DIR)"
}

stop_wayland_desktop() {
  local i spid
  if [ -n "$LV_WL_PID" ]; then
    # The session ends everything once sway has exited; sway exits first and
    # alone (a signal while it is exiting crashes it).
    # Called from an exit trap under `set -e`: no step's failure may end the
    # caller here.
    [ -f "$LV_WL_DIR/env" ] && { lv_wl_as_user swaymsg exit >/dev/null 2>&1 || true; }
    for ((i = 0; i < 100; i++)); do kill -0 "$LV_WL_PID" 2>/dev/null || break; sleep 0.05; done
    if kill -0 "$LV_WL_PID" 2>/dev/null; then
      echo "wayland desktop: still up 5 s after sway was told to exit; ending its session" >&2
      spid=$(cat "$LV_WL_DIR/session.pid" 2>/dev/null)
      [ -n "$spid" ] && { kill "$spid" 2>/dev/null || true; }
      for ((i = 0; i < 100; i++)); do kill -0 "$LV_WL_PID" 2>/dev/null || break; sleep 0.05; done
      kill "$LV_WL_PID" 2>/dev/null || true
    fi
    wait "$LV_WL_PID" 2>/dev/null || true
    # What the bus started (document portal, accessibility bus) ends by
    # itself once the bus has gone; waited for so that nothing of this
    # session outlives the call.
    for ((i = 0; i < 100; i++)); do pgrep -u "$LV_WL_USER" >/dev/null || break; sleep 0.05; done
    if pgrep -u "$LV_WL_USER" >/dev/null; then
      echo "wayland desktop: processes of $LV_WL_USER still run:" \
        "$(pgrep -u "$LV_WL_USER" -l | tr '\n' ' ')" >&2
    fi
  fi
  LV_WL_PID=""
  if [ -n "$LV_WL_DIR" ]; then rm -rf "$LV_WL_DIR"; fi
  LV_WL_DIR=""
  unset LUMIVEX_WAYLAND_ENV
  rm -f /tmp/out.png
  return 0
}
