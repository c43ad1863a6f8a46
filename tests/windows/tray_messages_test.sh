#!/usr/bin/env bash
# Notes come as balloons from the program's own notification icon: the
# first start says where the program lives (once, not at the next start),
# and a second start's "... is already running" adds no icon of its own.
# Once such a note came through the toolkit's notification class, which put
# up a second tray icon whose hidden window kept the program alive after
# Quit, with talvane.exe locked.
source "$(dirname "$0")/lib.sh"
make_workdir

install_silently
rm -f "$INSTALL_DIR/config.plist"
mark_log
start_program "$INSTALL_DIR"
wait_tray_icon
wait_for 10 sh -c 'grep -aq "Message: .*notification area" "$0"' "$PROGRAM_LOG" ||
  fail "the first start said nothing of its icon; told: $(told_since_mark)"

note "a second start"
mark_log
(cd "$INSTALL_DIR" && exec wine ./talvane.exe) >"$WORK/second.log" 2>&1 ||
  fail "the second start failed (status $?)"
sleep 3
one_tray_icon || fail "the note put up another tray icon: $(wine_tray_icons | tr '\n' ' ')"
wait_for 10 sh -c 'grep -aq "Message: .*is already running" "$0"' "$PROGRAM_LOG" ||
  fail "the second start told nothing from the icon; told: $(told_since_mark)"

note "Quit after the notes"
stop_program

note "the next start is no first start"
mark_log
start_program "$INSTALL_DIR"
wait_tray_icon
sleep 3
! told_since_mark | grep -q 'notification area' || fail "a later start told again: $(told_since_mark)"
stop_program
note "ok"
