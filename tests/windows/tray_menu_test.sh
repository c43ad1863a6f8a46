#!/usr/bin/env bash
# The installed program's tray icon opens its menu on a click: a menu window
# tall enough for its rows, whose rows act as the menu's order says when
# chosen with the keys: the seventh row from the top ("Record Screen") opens
# the start dialog, the third from the bottom ("Preferences...") the
# preferences, the last ("Quit") ends the program.
# Wine draws the menu itself and another process cannot read its labels, so
# the rows are known by what they do.
source "$(dirname "$0")/lib.sh"
make_workdir

install_silently
start_program "$INSTALL_DIR"
wait_live_tray_icon

first=1
while IFS='|' read -r keys title; do
  [ -n "$keys" ] || continue
  note "$keys: '$title'"
  open_menu
  if [ "$first" = 1 ]; then
    eval "$(xdotool getwindowgeometry --shell "$MENU")"
    note "menu ${WIDTH}x$HEIGHT"
    # 19 rows of text and 5 separators: never less than 19 rows of 14 pixels.
    [ "$HEIGHT" -ge $((19 * 14)) ] || fail "the menu is ${HEIGHT} pixels tall: too short for its rows"
    first=0
  fi
  # shellcheck disable=SC2086 # the keys are words
  choose $keys
  wait_window 10 "$title" || fail "the menu row reached with '$keys' did not open '$title'"
  keys_to "$WINDOW" Escape
  wait_for 10 window_gone "$WINDOW" || fail "'$title' did not close on Escape"
done <<ROWS
Down Down Down Down Down Down Down|Record Screen
Up Up Up|Preferences
ROWS
[ "$(movie_count)" -eq 0 ] || fail "a cancelled start dialog recorded a movie"

note "Quit"
open_menu
choose Up
wait_for 15 sh -c '! kill -0 "$0" 2>/dev/null' "$APP_PID" || fail "Quit did not end the program"
wait "$APP_PID" 2>/dev/null
APP_PID=""
wait_for 10 lv_wine_no_icons || fail "the tray icon stayed after Quit"
note "ok"
