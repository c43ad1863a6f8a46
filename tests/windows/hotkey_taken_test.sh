#!/usr/bin/env bash
# A hot key another program holds: RegisterHotKey refuses it, and the
# program says so once at its start, naming the key and its action ("in
# use by another program"), instead of showing it as set while it is dead.
# A key nobody holds is not named.
source "$(dirname "$0")/lib.sh"
make_workdir

install_silently
build_win_helper
# MOD_CONTROL | MOD_ALT, 'R'
win_helper_background holder hotkey 3 0x52 170
grep -q '^HELD' "$WORK/holder.log" || fail "the other program could not take Ctrl+Alt+R: $(cat "$WORK/holder.log")"

write_config RecordScreenHotkey "Ctrl + Alt + R" CaptureWindowHotkey "Ctrl + Alt + W"
mark_log
start_program "$INSTALL_DIR"
wait_tray_icon
wait_window 20 Message || fail "the program did not say that Ctrl+Alt+R is in use"
told=$(told_since_mark)
note "told: $told"
grep -q '"Ctrl + Alt + R" (Record Screen) is in use by another program' <<<"$told" ||
  fail "the message does not name the key in use"
! grep -q 'Ctrl + Alt + W' <<<"$told" || fail "a key nobody holds was named"
keys_to "$WINDOW" Return
wait_for 10 window_gone "$WINDOW" || fail "the message did not close"
! wait_window 4 Message || fail "the program told a second time"
[ "$(told_since_mark | wc -l)" -eq 1 ] || fail "told more than once: $(told_since_mark)"

stop_program
note "ok"
