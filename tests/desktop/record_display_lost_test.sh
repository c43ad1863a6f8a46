#!/usr/bin/env bash
# The X server goes away in the middle of a recording (it crashed, or the
# session ended without asking the program): the movie is finished as at a
# stop, so it decodes cleanly to the moment the display was lost.
# The test runs its own X server, window manager and tray host, so that
# ending it disturbs nothing else; the sound server is the desktop's.
source "$(dirname "$0")/lib.sh"
source "$LUMIVEX_SOURCE_DIR/scripts/headless-desktop.sh"
make_workdir

Xvfb -displayfd 3 -screen 0 1280x720x24 -nolisten tcp 3>"$WORK/dnum" >"$WORK/xvfb.log" 2>&1 &
xvfb=$!
on_cleanup "kill $xvfb 2>/dev/null"
lv_wait 10 test -s "$WORK/dnum" || fail "no private X server"
export DISPLAY=":$(head -n1 "$WORK/dnum")"
lv_wait 10 xdpyinfo || fail "the private X server does not answer"
# A loaded machine has been seen to take more than 10 s to bring the window
# manager up on a fresh server; one more try, and its own words if it fails.
start_wm() {
  openbox >>"$WORK/openbox.log" 2>&1 &
  on_cleanup "kill $! 2>/dev/null"
  lv_wait 20 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"'
}
start_wm || start_wm || { cat "$WORK/openbox.log" >&2; fail "no window manager"; }
trayer --edge top --align right --widthtype request --height 24 --transparent false >"$WORK/trayer.log" 2>&1 &
on_cleanup "kill $! 2>/dev/null"
lv_wait 10 "$LUMIVEX_BUILD_DIR/tests/desktop/selection_owner" _NET_SYSTEM_TRAY_S0 || fail "no tray host"

start_app
wait_tray_icon
record_screen_via_menu
started=$(date +%s.%N)
sleep 4
lost=$(date +%s.%N)
kill -KILL "$xvfb"
wait_app_exit 15 || fail "the program did not end when its display was lost"
note "exit status $APP_STATUS"

movie=$(the_movie)
assert_playable "$movie"
[ "$(stream_count "$movie" a)" -eq 1 ] || fail "the audio stream is missing"
elapsed=$(awk -v a="$started" -v b="$lost" 'BEGIN { printf "%.2f", b - a }')
v=$(video_seconds "$movie" 25)
note "display lost after ${elapsed}s: video ${v}s"
awk -v v="$v" -v e="$elapsed" 'BEGIN { exit !(v >= e - 1.0) }' || fail "only ${v}s of ${elapsed}s were kept"
note "ok"
