#!/usr/bin/env bash
# Messages another program of the session posts to the program's windows
# are not trusted: WM_APP+1 with a made-up pointer to the window that takes
# later starts' commands (it once used and deleted whatever lParam held) and
# WM_APP+1 to the session's window (it once finished the program, as the
# console's Ctrl+C does) leave the program running and answering commands,
# and a later start's command still runs once.
source "$(dirname "$0")/lib.sh"
make_workdir

install_silently
build_win_helper
start_program "$INSTALL_DIR"
wait_tray_icon

note "WM_APP+1 with a made-up pointer to the command window"
for pointer in 0xdeadbeef 0x10 0x7ffe0000; do
  win_helper post post LumivexSingleInstance 1 0x8001 0 "$pointer" || fail "win_helper could not post: $(cat "$WORK/post.log")"
  win_helper post post LumivexSingleInstance 1 0x8001 1 "$pointer" || fail "win_helper could not post: $(cat "$WORK/post.log")"
done
note "WM_APP+1 to the session window"
win_helper post post LumivexSession 0 0x8001 0 0 || fail "win_helper could not post: $(cat "$WORK/post.log")"
sleep 2
! grep -q 'Unhandled' "$WORK/app.log" || fail "the program crashed: $(grep -m1 Unhandled "$WORK/app.log")"
kill -0 "$APP_PID" 2>/dev/null || fail "the program ended after the posted messages"

note "a later start's command still runs"
send_command "$INSTALL_DIR" --preferences
wait_window 20 "Preferences" || fail "--preferences opened no Preferences window after the posted messages"
keys_to "$WINDOW" Escape
wait_for 10 window_gone "$WINDOW" || fail "the Preferences window did not close"
kill -0 "$APP_PID" 2>/dev/null || fail "the program ended"

stop_program
note "ok"
