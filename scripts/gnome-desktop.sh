# Sourced by scripts/test (and usable by hand, as root): starts and stops the
# headless GNOME desktop the GNOME tests (tests/gnome) run in: GNOME Shell on
# Wayland with a virtual monitor, the AppIndicator extension as the tray's
# host, a test extension that turns unsafe mode on (org.gnome.Shell.Eval and
# Screenshot for the tests), PipeWire with WirePlumber and pipewire-pulse
# (default source: the monitor of a null sink), xdg-desktop-portal with the
# gnome and gtk backends, all on one private session bus. It runs as an
# unprivileged user, made here when missing, like the Wayland desktop's.
#   start_gnome_desktop <folder>  makes the desktop's own folder inside
#                          <folder> (e.g. /tmp). Exports LUMIVEX_GNOME_ENV (a
#                          file of VAR=value lines for the session's clients)
#                          and LUMIVEX_GNOME_USER. Nothing else of the
#                          caller's environment changes.
#   stop_gnome_desktop     ends it and removes its files
#   gnome_desktop_logs     prints the session's logs (for a failed start)
# LUMIVEX_GNOME_SIZE (default 1280x960: the tray menu is taller than 720
# pixels) sets the monitor's size.

LV_GN_USER=${LUMIVEX_GNOME_USER:-lumivex-gn}
LV_GN_DIR=""
LV_GN_PID=""
LV_GN_EXTENSIONS="['ubuntu-appindicators@ubuntu.com', 'lumivex-unsafe@local']"
# shellcheck source=lib/session-user.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/session-user.sh"

gnome_desktop_logs() { lv_desktop_logs "$LV_GN_DIR"; }

start_gnome_desktop() {
  local here ext up=0
  here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
  [ -d "$1" ] || { echo "gnome desktop: no folder $1" >&2; return 1; }
  command -v gnome-shell >/dev/null || { echo "gnome desktop: gnome-shell is not installed" >&2; return 1; }
  lv_session_user "$LV_GN_USER" || return 1
  LV_GN_DIR=$(mktemp -d "$1/lumivex-gnome.XXXXXX") || return 1
  ext="$LV_GN_DIR/home/.local/share/gnome-shell/extensions"
  mkdir -p "$LV_GN_DIR/config" "$ext"
  cp "$here/gnome/session.sh" "$LV_GN_DIR/"
  cp -r "$here/gnome/lumivex-unsafe@local" "$ext/"
  lv_session_launch "gnome desktop" "$LV_GN_USER" "$LV_GN_DIR" GNOME 90 \
    "${LUMIVEX_GNOME_SIZE:-1280x960}" "$LV_GN_EXTENSIONS" || up=1
  LV_GN_PID=$LV_SESSION_PID
  [ "$up" = 0 ] || return 1
  export LUMIVEX_GNOME_ENV="$LV_GN_DIR/env" LUMIVEX_GNOME_USER="$LV_GN_USER"
  echo "gnome desktop as $LV_GN_USER (files in $LV_GN_DIR)"
}

stop_gnome_desktop() {
  local spid
  # Called from an exit trap under `set -e`: no step's failure may end the
  # caller here.
  if [ -n "$LV_GN_PID" ]; then
    # The session script's trap ends its programs, last started first.
    spid=$(cat "$LV_GN_DIR/session.pid" 2>/dev/null || true)
    [ -n "$spid" ] && { kill "$spid" 2>/dev/null || true; }
    if ! wait_for --every 50 10 process_gone "$LV_GN_PID"; then
      echo "gnome desktop: still up 10 s after its session was told to end" >&2
      kill "$LV_GN_PID" 2>/dev/null || true
    fi
    wait "$LV_GN_PID" 2>/dev/null || true
    lv_session_user_gone "gnome desktop" "$LV_GN_USER"
  fi
  LV_GN_PID=""
  if [ -n "$LV_GN_DIR" ]; then rm -rf "$LV_GN_DIR"; fi
  LV_GN_DIR=""
  unset LUMIVEX_GNOME_ENV
  return 0
}
