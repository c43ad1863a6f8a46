# Sourced by the Wayland desktops' scripts (wayland-desktop.sh,
# gnome-desktop.sh): a desktop session that runs as an unprivileged user
# (the compositors refuse root), on a private session bus, from a folder of
# its own that the session script fills (lib/wayland-session.sh).
#   lv_session_user <user>    makes the system user when missing
#   lv_session_launch <who> <user> <folder> <desktop> <seconds> <args...>
#       <folder> holds session.sh and what it needs; runtime/ and logs/ are
#       made. Copies the session scripts' libraries in, gives the folder to
#       the user and runs session.sh <folder> <args...> as the user on a
#       new session bus (XDG_CURRENT_DESKTOP=<desktop>), its output in
#       logs/session.log; LV_SESSION_PID is that process. Returns once the
#       session has written <folder>/env, or 1 when it did not within
#       <seconds> (or ended before).
#   lv_session_user_gone <who> <user>
#       waits until nothing of the user runs any more (what the bus started
#       ends by itself once the bus has gone); says so when something does

LV_SESSION_LIB=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=desktop.sh
source "$LV_SESSION_LIB/desktop.sh"

lv_session_user() {
  id "$1" >/dev/null 2>&1 && return 0
  useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$1"
}

lv_session_launch() {
  local who=$1 user=$2 dir=$3 desktop=$4 seconds=$5
  shift 5
  LV_SESSION_PID=""
  cp "$LV_SESSION_LIB/wayland-session.sh" "$LV_SESSION_LIB/../../tests/lib/wait.sh" "$dir/" || return 1
  mkdir -p "$dir/runtime" "$dir/logs"
  chown -R "$user:" "$dir"
  chmod 700 "$dir/runtime"
  chmod 755 "$dir"
  setpriv --reuid="$user" --regid="$user" --init-groups --reset-env \
    env XDG_RUNTIME_DIR="$dir/runtime" XDG_CONFIG_HOME="$dir/config" HOME="$dir/home" \
        XDG_CURRENT_DESKTOP="$desktop" XDG_SESSION_TYPE=wayland PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 NO_AT_BRIDGE=1 \
    dbus-run-session -- bash "$dir/session.sh" "$dir" "$@" >"$dir/logs/session.log" 2>&1 &
  LV_SESSION_PID=$!
  wait_for --while "$LV_SESSION_PID" "$seconds" test -f "$dir/env" && return 0
  echo "$who: did not come up" >&2
  return 1
}

lv_session_has_no_processes() { ! pgrep -u "$1" >/dev/null; }
lv_session_user_gone() {
  wait_for --every 50 5 lv_session_has_no_processes "$2" && return 0
  echo "$1: processes of $2 still run: $(pgrep -u "$2" -l | tr '\n' ' ')" >&2
}
