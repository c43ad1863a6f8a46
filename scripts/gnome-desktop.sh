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
# LUMIVEX_GNOME_SIZE (default 1280x720) sets the monitor's size.

LV_GN_USER=${LUMIVEX_GNOME_USER:-lumivex-gn}
LV_GN_DIR=""
LV_GN_PID=""
LV_GN_EXTENSIONS="['ubuntu-appindicators@ubuntu.com', 'lumivex-unsafe@local']"

gnome_desktop_logs() {
  local f
  [ -n "$LV_GN_DIR" ] || return 0
  for f in "$LV_GN_DIR"/logs/*; do
    [ -s "$f" ] || continue
    echo "--- $f (last lines)"
    tail -n 25 "$f"
  done
}

start_gnome_desktop() {
  local here i ext
  here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
  [ -d "$1" ] || { echo "gnome desktop: no folder $1" >&2; return 1; }
  command -v gnome-shell >/dev/null || { echo "gnome desktop: gnome-shell is not installed" >&2; return 1; }
  if ! id "$LV_GN_USER" >/dev/null 2>&1; then
    useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$LV_GN_USER" || return 1
  fi
  LV_GN_DIR=$(mktemp -d "$1/lumivex-gnome.XXXXXX") || return 1
  ext="$LV_GN_DIR/home/.local/share/gnome-shell/extensions"
  mkdir -p "$LV_GN_DIR"/{runtime,logs,config} "$ext"
  cp "$here/gnome/session.sh" "$LV_GN_DIR/"
  cp -r "$here/gnome/lumivex-unsafe@local" "$ext/"
  chown -R "$LV_GN_USER:" "$LV_GN_DIR"
  chmod 700 "$LV_GN_DIR/runtime"
  chmod 755 "$LV_GN_DIR"
  setpriv --reuid="$LV_GN_USER" --regid="$LV_GN_USER" --init-groups --reset-env \
    env XDG_RUNTIME_DIR="$LV_GN_DIR/runtime" XDG_CONFIG_HOME="$LV_GN_DIR/config" HOME="$LV_GN_DIR/home" \
        XDG_CURRENT_DESKTOP=GNOME XDG_SESSION_TYPE=wayland PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 NO_AT_BRIDGE=1 \
    dbus-run-session -- bash "$LV_GN_DIR/session.sh" "$LV_GN_DIR" "${LUMIVEX_GNOME_SIZE:-1280x720}" "$LV_GN_EXTENSIONS" \
    >"$LV_GN_DIR/logs/session.log" 2>&1 &
  LV_GN_PID=$!
  for ((i = 0; i < 900; i++)); do
    [ -f "$LV_GN_DIR/env" ] && break
    kill -0 "$LV_GN_PID" 2>/dev/null || break
    sleep 0.1
  done
  if [ ! -f "$LV_GN_DIR/env" ]; then
    echo "gnome desktop: did not come up" >&2
    return 1
  fi
  export LUMIVEX_GNOME_ENV="$LV_GN_DIR/env" LUMIVEX_GNOME_USER="$LV_GN_USER"
  echo "gnome desktop as $LV_GN_USER (files in $LV_GN_DIR)"
}

stop_gnome_desktop() {
  local i spid
  # Called from an exit trap under `set -e`: no step's failure may end the
  # caller here.
  if [ -n "$LV_GN_PID" ]; then
    # The session script's trap ends its programs, last started first.
    spid=$(cat "$LV_GN_DIR/session.pid" 2>/dev/null || true)
    [ -n "$spid" ] && { kill "$spid" 2>/dev/null || true; }
    for ((i = 0; i < 200; i++)); do kill -0 "$LV_GN_PID" 2>/dev/null || break; sleep 0.05; done
    if kill -0 "$LV_GN_PID" 2>/dev/null; then
      echo "gnome desktop: still up 10 s after its session was told to end" >&2
      kill "$LV_GN_PID" 2>/dev/null || true
    fi
    wait "$LV_GN_PID" 2>/dev/null || true
    # What the bus started (document portal, permission store, accessibility
    # bus) ends by itself once the bus has gone; waited for so that nothing
    # of this session outlives the call.
    for ((i = 0; i < 100; i++)); do pgrep -u "$LV_GN_USER" >/dev/null || break; sleep 0.05; done
    if pgrep -u "$LV_GN_USER" >/dev/null; then
      echo "gnome desktop: processes of $LV_GN_USER still run:" \
        "$(pgrep -u "$LV_GN_USER" -l | tr '\n' ' ')" >&2
    fi
  fi
  LV_GN_PID=""
  if [ -n "$LV_GN_DIR" ]; then rm -rf "$LV_GN_DIR"; fi
  LV_GN_DIR=""
  unset LUMIVEX_GNOME_ENV
  return 0
}
