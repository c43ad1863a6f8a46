# Shared helpers of the desktop tests. Each test runs the real program from a
# private copy of the output folder, with a private HOME, in the headless
# desktop that scripts/test started (DISPLAY, PULSE_SERVER are set).

set -u
: "${LUMIVEX_OUTPUT_DIR:?run through ctest}"

fail() { echo "FAIL: $*" >&2; exit 1; }
note() { echo "-- $*"; }

# wait_for <seconds> <command...>
wait_for() {
  local limit=$(( $1 * 10 )); shift
  for ((i = 0; i < limit; i++)); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}

# Makes $WORK (a copy of the output folder) and a private $HOME.
make_workdir() {
  WORK=$(mktemp -d /tmp/lumivex-test.XXXXXX)
  cp -r "$LUMIVEX_OUTPUT_DIR"/. "$WORK"/
  rm -f "$WORK/config.plist" "$WORK/config.plist.bad"
  export HOME="$WORK/home"
  export XDG_CONFIG_HOME="$HOME/.config"
  mkdir -p "$HOME/Videos" "$HOME/Pictures"
  trap cleanup EXIT
}

cleanup() {
  [ -n "${APP_PID:-}" ] && kill "$APP_PID" 2>/dev/null && wait "$APP_PID" 2>/dev/null
  [ -n "${WORK:-}" ] && [ -z "${KEEP_WORK:-}" ] && rm -rf "$WORK"
  return 0
}

# Starts the program in $WORK; its output goes to $WORK/app.log.
start_app() {
  (cd "$WORK" && exec ./talvane "$@") >"$WORK/app.log" 2>&1 &
  APP_PID=$!
}

# The id of the program's tray icon window (small, visible, class talvane).
tray_icon_window() {
  local w
  for w in $(xdotool search --onlyvisible --classname talvane 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$w")"
    if [ "$WIDTH" -le 32 ] && [ "$HEIGHT" -le 32 ]; then echo "$w"; return 0; fi
  done
  return 1
}

wait_tray_icon() {
  wait_for 15 tray_icon_window || { cat "$WORK/app.log"; fail "the tray icon did not appear"; }
  TRAY=$(tray_icon_window)
}

# click_tray <button>: a real pointer move and click on the icon.
click_tray() {
  eval "$(xdotool getwindowgeometry --shell "$TRAY")"
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click "$1"
}

# Visible popup menus: GTK menus are override-redirect windows of our class.
menu_window() {
  local w
  for w in $(xdotool search --onlyvisible --classname talvane 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$w")"
    if [ "$HEIGHT" -gt 100 ] && [ "$WIDTH" -gt 50 ] && [ "$WIDTH" -lt 600 ]; then echo "$w"; return 0; fi
  done
  return 1
}

open_tray_menu() {
  click_tray "${1:-1}"
  wait_for 5 menu_window || fail "no menu popped up after a button ${1:-1} press"
  sleep 0.3
}

# choose_menu_item <n>: the n-th selectable row of the open menu (1-based).
choose_menu_item() {
  local downs=()
  for ((i = 0; i < $1; i++)); do downs+=(Down); done
  xdotool key --delay 60 "${downs[@]}" Return
}

wait_app_exit() {
  local seconds=$1
  wait_for "$seconds" sh -c "! kill -0 $APP_PID" || return 1
  wait "$APP_PID"; APP_STATUS=$?
  APP_PID=""
  return 0
}
