#!/usr/bin/env bash
# Global hot keys under Wine, from config.plist in the installation folder:
# RecordScreenHotkey "Ctrl + Alt + R" opens the start dialog and the take
# begins with Start; QuitRecordHotkey "Ctrl + 112" (Ctrl+F1) stops it and
# the stop dialog shows. Wine delivers a hot key only while one of its
# windows has the X focus: Notepad has it when the keys are pressed.
source "$(dirname "$0")/lib.sh"
make_workdir

install_silently
write_config RecordScreenHotkey "Ctrl + Alt + R" QuitRecordHotkey "Ctrl + 112"
start_program "$INSTALL_DIR"
wait_tray_icon
background wine notepad
wait_for 20 xdotool search --onlyvisible --classname notepad.exe || fail "Notepad did not start"
NOTEPAD=$(xdotool search --onlyvisible --classname notepad.exe | head -n1)
sleep 2   # the hot keys are registered at the end of the start-up

# press <keys> <title>: the keys, pressed while Notepad has the focus, open
# the program's window of that title (WINDOW). Wine now and then loses the
# first key press after the focus moved: one more press is allowed.
press() {
  local attempt
  for attempt in 1 2; do
    keys_to "$NOTEPAD" "$1"
    wait_window 8 "$2" && return 0
  done
  fail "$1 opened no '$2' window"
}

note "Ctrl+Alt+R"
press ctrl+alt+r "Record Screen"
press_start
movie=$(the_movie)
sleep 2
note "Ctrl+F1"
press ctrl+F1 "Stop Record"
finish_stop_dialog
size=$(stat -c %s "$movie")
sleep 1
[ "$(stat -c %s "$movie")" -eq "$size" ] || fail "the movie still grows after Ctrl+F1"
assert_playable "$movie"

stop_program
note "ok"
