#!/usr/bin/env bash
# What the program tells under Wine says why, in words: a recording of the
# desktop's sound, which Wine's audio client cannot give ("error
# 0x88890003" once), names the reason in a sentence; "View Recorded" opens
# the movie folder in Explorer where the shell has no handler for folders
# (once "The program "explorer" could not be started: Success.", or "No
# more files"), with no message at all.
source "$(dirname "$0")/lib.sh"
make_workdir

install_silently
write_config AudioSource Desktop AudioOutput 1
mark_log
start_program "$INSTALL_DIR"
wait_live_tray_icon

note "a take with the desktop's sound"
send_command "$INSTALL_DIR" --record-screen
wait_window 20 "Record Screen" || fail "--record-screen opened no start dialog"
press_start
if wait_window 10 Message; then
  keys_to "$WINDOW" Return
  wait_for 10 window_gone "$WINDOW" || fail "the message did not close"
fi
send_command "$INSTALL_DIR" --stop
finish_stop_dialog
told=$(told_since_mark)
note "told: ${told:-nothing}"
! grep -qiE 'error 0x|: success|no more files' <<<"$told" ||
  fail "a message gives a code or no reason: $told"

note "View Recorded"
mkdir -p "$MOVIE_DIR"
open_menu
# From the bottom: Quit, Help, Preferences..., Edit Clipboard Picture,
# Edit Picture..., View Recorded.
choose Up Up Up Up Up Up
! wait_window 5 Message || fail "View Recorded gave a message: $(told_since_mark | tail -n1)"
explorer_window() {
  local w
  for w in $(xdotool search --onlyvisible --classname explorer.exe 2>/dev/null); do
    [[ $(xdotool getwindowname "$w" 2>/dev/null) == *"$PRODUCT"* ]] && return 0
  done
  return 1
}
wait_for 20 explorer_window || fail "View Recorded opened no folder window on '$PRODUCT'"
for w in $(xdotool search --onlyvisible --classname explorer.exe 2>/dev/null); do
  [[ $(xdotool getwindowname "$w" 2>/dev/null) == *"$PRODUCT"* ]] && keys_to "$w" alt+F4
done

stop_program
note "ok"
