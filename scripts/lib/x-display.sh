# Sourced by the headless desktops' scripts: an Xvfb screen with openbox on
# it, the base every X11 desktop of the tests stands on.
#
# lv_x_display <folder> <W>x<H>: starts Xvfb (on a display number it picks
# itself) and openbox, and waits until the window manager runs. Exports
# DISPLAY and sets LV_X_PIDS (the server's and the window manager's process
# ids, for the caller to end). Logs go to <folder>/xvfb.log and openbox.log.
#
# A screen that does not come up is ended and tried again on a fresh display
# (three tries): on a loaded machine a test run once lost its whole Windows
# group to a window manager that could not open a server the readiness probe
# had just reached. What each failed try looked like stays in
# <folder>/x-display.log.
#
# -noreset: by default the server resets when its last client leaves (here
# the readiness probe); a client arriving during that reset is turned away.

# shellcheck source=desktop.sh
source "$(dirname "${BASH_SOURCE[0]}")/desktop.sh"

LV_X_PIDS=()
lv_x_wait() { wait_for "$@"; }  # the earlier name of the poll loop here

lv_x_wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; }

lv_x_end() {  # ends the processes of a try
  lv_end_processes "${LV_X_PIDS[@]}"
  LV_X_PIDS=()
}

# One try; its outcome (and, when it failed, why) goes to x-display.log.
lv_x_try() {
  local dir=$1 size=$2 step
  rm -f "$dir/dnum"
  Xvfb -displayfd 3 -noreset -screen 0 "${size}x24" -nolisten tcp 3>"$dir/dnum" \
    >"$dir/xvfb.log" 2>&1 &
  LV_X_PIDS=($!)
  step="Xvfb did not name its display"
  if wait_for 15 test -s "$dir/dnum"; then
    export DISPLAY=":$(head -n1 "$dir/dnum")"
    step="the server on $DISPLAY did not answer"
    if wait_for 10 xdpyinfo; then
      openbox >"$dir/openbox.log" 2>&1 &
      LV_X_PIDS+=($!)
      step="the window manager did not come up on $DISPLAY"
      wait_for 20 lv_x_wm_running && { echo "screen up on $DISPLAY" >>"$dir/x-display.log"; return 0; }
    fi
  fi
  {
    echo "failed: $step"
    echo "  Xvfb $(kill -0 "${LV_X_PIDS[0]}" 2>/dev/null && echo running || echo ended)," \
      "openbox $( [ ${#LV_X_PIDS[@]} -gt 1 ] && kill -0 "${LV_X_PIDS[1]}" 2>/dev/null && echo running || echo "not running")"
    echo "  sockets: $(ls -l /tmp/.X11-unix 2>&1 | tr '\n' ' ')"
    sed 's/^/  xvfb: /' "$dir/xvfb.log" | tail -n 5
    [ -f "$dir/openbox.log" ] && sed 's/^/  openbox: /' "$dir/openbox.log" | tail -n 5
  } >>"$dir/x-display.log"
  return 1
}

lv_x_display() {
  local dir=$1 size=$2 try
  for try in 1 2 3; do
    lv_x_try "$dir" "$size" && return 0
    lv_x_end
  done
  echo "X display: no screen came up in three tries (see $dir/x-display.log)" >&2
  return 1
}
