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
# shellcheck source=lib/session-user.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/session-user.sh"

# lv_wl_as_user <command...>: the command as the desktop's user, in its session.
lv_wl_as_user() {
  local vars=()
  [ -f "$LV_WL_DIR/env" ] && mapfile -t vars <"$LV_WL_DIR/env"
  setpriv --reuid="$LV_WL_USER" --regid="$LV_WL_USER" --init-groups \
    env -i PATH=/usr/local/bin:/usr/bin:/bin HOME="$LV_WL_DIR/home" "${vars[@]}" "$@"
}

wayland_desktop_logs() { lv_desktop_logs "$LV_WL_DIR"; }

start_wayland_desktop() {
  local backend="$1/xdg-desktop-portal-wlr-shm" here up=0
  here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
  [ -x "$backend" ] || { echo "wayland desktop: no $backend (run scripts/build-portal-backend)" >&2; return 1; }
  lv_session_user "$LV_WL_USER" || return 1
  # xdg-desktop-portal-wlr writes every screenshot to this fixed file and
  # fails when one of another user is left there.
  rm -f /tmp/out.png
  LV_WL_DIR=$(mktemp -d /tmp/lumivex-wayland.XXXXXX) || return 1
  mkdir -p "$LV_WL_DIR"/{home,config/xdg-desktop-portal-wlr}
  cp "$here/wayland/session.sh" "$here/wayland/sway.conf" "$LV_WL_DIR/"
  cp "$here/wayland/xdpw.conf" "$LV_WL_DIR/config/xdg-desktop-portal-wlr/config"
  lv_session_launch "wayland desktop" "$LV_WL_USER" "$LV_WL_DIR" sway 30 \
    "${LUMIVEX_WAYLAND_SIZE:-1280x720}" "$backend" || up=1
  LV_WL_PID=$LV_SESSION_PID
  [ "$up" = 0 ] || return 1
  export LUMIVEX_WAYLAND_ENV="$LV_WL_DIR/env" LUMIVEX_WAYLAND_USER="$LV_WL_USER"
  echo "wayland desktop as $LV_WL_USER (files in $LV_WL_DIR)"
}

stop_wayland_desktop() {
  local spid
  if [ -n "$LV_WL_PID" ]; then
    # The session ends everything once sway has exited; sway exits first and
    # alone (a signal while it is exiting crashes it).
    # Called from an exit trap under `set -e`: no step's failure may end the
    # caller here.
    [ -f "$LV_WL_DIR/env" ] && { lv_wl_as_user swaymsg exit >/dev/null 2>&1 || true; }
    if ! wait_for --every 50 5 process_gone "$LV_WL_PID"; then
      echo "wayland desktop: still up 5 s after sway was told to exit; ending its session" >&2
      spid=$(cat "$LV_WL_DIR/session.pid" 2>/dev/null || true)
      [ -n "$spid" ] && { kill "$spid" 2>/dev/null || true; }
      wait_for --every 50 5 process_gone "$LV_WL_PID" || true
      kill "$LV_WL_PID" 2>/dev/null || true
    fi
    wait "$LV_WL_PID" 2>/dev/null || true
    lv_session_user_gone "wayland desktop" "$LV_WL_USER"
  fi
  LV_WL_PID=""
  if [ -n "$LV_WL_DIR" ]; then rm -rf "$LV_WL_DIR"; fi
  LV_WL_DIR=""
  unset LUMIVEX_WAYLAND_ENV
  rm -f /tmp/out.png
  return 0
}
