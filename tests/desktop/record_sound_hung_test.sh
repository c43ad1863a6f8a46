#!/usr/bin/env bash
# A sound server that stops answering without going away (the desktop's
# PulseAudio stopped with SIGSTOP) never freezes the program. Stopped before
# Start, the take starts without sound after a bounded wait and the user is
# told; stopped in the middle of a take, Stop finishes the movie at once and
# it grows no more; Quit and SIGTERM end a take within seconds. The server
# goes on (SIGCONT) however the test ends.
source "$(dirname "$0")/lib.sh"
make_workdir

PULSE_PID=$(cat "$XDG_RUNTIME_DIR/pulse/pid" 2>/dev/null) || fail "the desktop's sound server has no pid file"
kill -0 "$PULSE_PID" 2>/dev/null || fail "the desktop's sound server ($PULSE_PID) does not run"
on_cleanup 'kill -CONT $PULSE_PID 2>/dev/null'
LOG="$HOME/.local/state/lumivex/talvane.log"
KEPT="$WORK/kept"
mkdir -p "$KEPT"

seconds_since() { awk -v a="$1" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }'; }
# The movie of the take just stopped, moved aside for the next take.
keep_movie() {
  local movie
  movie=$(the_movie)
  mv "$movie" "$KEPT/$1"
  echo "$KEPT/$1"
}

watch_notifications
start_app
wait_tray_icon

# ---- stopped before Start ----
open_tray_menu 1
choose_menu_item "$ROW_RECORD_SCREEN"
wait_app_dialog 10 300 || fail "the start dialog did not appear"
kill -STOP "$PULSE_PID"
note "sound server stopped before Start"
xdotool key Return
begun=$(date +%s.%N)
wait_message_box 15 "the user was not told that the sound system does not answer"
note "told after $(seconds_since "$begun")s: $(grep -m1 -o 'Message: The sound system[^.]*' "$LOG")"
grep -q 'Message: The sound system does not answer' "$LOG" ||
  fail "the message was not about the sound system: $(grep 'Message:' "$LOG" | tail -1)"
dismiss_message_box
wait_for 5 window_gone "$BOX" || fail "the message did not close"
sleep 2
stop_begun=$(date +%s.%N)
stop_recording_and_wait
note "stopped in $(seconds_since "$stop_begun")s, the server still stopped"
finish_stop_dialog
movie=$(keep_movie first.mp4)
assert_playable "$movie"
[ "$(stream_count "$movie" a)" -eq 0 ] || fail "the take without sound has an audio stream"
kill -CONT "$PULSE_PID"
note "sound server going on"
sleep 1

# ---- stopped in the middle of a take ----
record_screen_via_menu
sleep 3
kill -STOP "$PULSE_PID"
note "sound server stopped during the take"
wait_notification 6 "The sound input stopped" || fail "the user was not told that the sound stopped"
sleep 1
stop_begun=$(date +%s.%N)
stop_recording_and_wait
took=$(seconds_since "$stop_begun")
note "the stop took ${took}s (menu included)"
awk -v t="$took" 'BEGIN { exit !(t < 10) }' || fail "the stop waited ${took}s for the sound system"
finish_stop_dialog
movie=$(keep_movie second.mp4)
size=$(stat -c %s "$movie")
sleep 2
[ "$(stat -c %s "$movie")" -eq "$size" ] || fail "the movie goes on growing after the stop"
assert_playable "$movie"

# ---- Quit while the sound thread still waits for the server ----
sleep 3  # the stop's close has waited longer than any open waits
record_screen_via_menu
wait_message_box 10 "the take after a stuck close did not say that the sound system does not answer"
dismiss_message_box
wait_for 5 window_gone "$BOX" || fail "the message did not close"
sleep 2
quit_begun=$(date +%s.%N)
quit_via_menu "$ROW_QUIT_WHILE_RECORDING"
wait_app_exit 10 || fail "Quit did not end the program while the sound server was stopped"
note "Quit ended the program in $(seconds_since "$quit_begun")s, status $APP_STATUS"
[ "$APP_STATUS" -eq 0 ] || fail "the program ended with status $APP_STATUS after Quit"
movie=$(keep_movie third.mp4)
assert_playable "$movie"

# ---- SIGTERM while the server does not answer ----
start_app
wait_tray_icon
record_screen_via_menu
wait_message_box 15 "a fresh start did not say that the sound system does not answer"
dismiss_message_box
wait_for 5 window_gone "$BOX" || fail "the message did not close"
sleep 2
kill -TERM "$APP_PID"
term_sent=$(date +%s.%N)
wait_app_exit 6 || fail "SIGTERM did not end the program within 6 s while the sound server was stopped"
note "ended $(seconds_since "$term_sent")s after SIGTERM"
movie=$(keep_movie fourth.mp4)
assert_playable "$movie"
note "ok"
