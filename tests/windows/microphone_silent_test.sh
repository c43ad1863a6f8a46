#!/usr/bin/env bash
# A microphone that gives nothing but exact zeros (what Windows gives a
# program its privacy settings keep from the microphone, instead of an
# error) is told while the take runs, in a note from the program's own icon
# that names the setting; the take goes on and keeps its sound stream.
# Under Wine the default input is the monitor of a sink nothing plays into:
# exact zeros. Once the notice went only to the log.
source "$(dirname "$0")/lib.sh"
make_workdir

install_silently
mark_log
start_program "$INSTALL_DIR"
wait_tray_icon

send_command "$INSTALL_DIR" --record-screen
wait_window 20 "Record Screen" || fail "--record-screen opened no start dialog"
press_start
wait_for 20 sh -c 'grep -aq "Message: The microphone .*gives nothing but silence" "$0"' "$PROGRAM_LOG" ||
  fail "the silent microphone was not told; told: $(told_since_mark)"
told=$(told_since_mark | grep -a 'gives nothing but silence')
note "told: $told"
grep -q 'Let desktop apps access your microphone' <<<"$told" || fail "the note does not name the setting"
grep -q 'The recording goes on' <<<"$told" || fail "the note does not say that the take goes on"
one_tray_icon || fail "the note put up another tray icon: $(wine_tray_icons | tr '\n' ' ')"
send_command "$INSTALL_DIR" --stop
finish_stop_dialog

movie=$(the_movie)
[ "$(stream_count "$movie" a)" -eq 1 ] || fail "no sound stream in $movie"
assert_playable "$movie"
[ "$(told_since_mark | grep -ac 'gives nothing but silence')" -eq 1 ] ||
  fail "the silent microphone was told more than once: $(told_since_mark)"

stop_program
note "ok"
