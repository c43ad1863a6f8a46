#!/usr/bin/env bash
# The sound server dies in the middle of a recording: the clock's watchdog
# notices, a steady timer takes over, the video goes on and the file is
# finished, with the sound (silent from then on) as long as the video. The
# user is told at once, by a desktop notification.
source "$(dirname "$0")/lib.sh"
source "$LUMIVEX_SOURCE_DIR/scripts/headless-desktop.sh"
make_workdir

# A sound server of this test's own, so that killing it disturbs nobody else.
# Only the server gets the private runtime folder; the program reaches it
# through PULSE_SERVER and keeps the desktop's own runtime folder.
LV_DESKTOP_DIR="$WORK"
desktop_runtime=${XDG_RUNTIME_DIR:-}
private_runtime="$WORK/runtime"
export PULSE_SERVER="unix:$private_runtime/pulse/native"
XDG_RUNTIME_DIR="$private_runtime"
on_cleanup 'XDG_RUNTIME_DIR="$private_runtime" stop_pulseaudio'
start_pulseaudio || { tail -5 "$WORK/pulse.log" >&2; fail "could not start a private sound server"; }
export XDG_RUNTIME_DIR="$desktop_runtime"

watch_notifications
start_app
wait_tray_icon
record_screen_via_menu
started=$(date +%s.%N)
sleep 3
XDG_RUNTIME_DIR="$private_runtime" stop_pulseaudio
note "sound server stopped"
wait_notification 6 "The sound input stopped" || fail "the user was not told that the sound stopped"
note "notified: $(grep -m1 -o 'The sound input stopped[^"]*' "$WORK/notifications.log")"
sleep 1
stop_begun=$(date +%s.%N)
stop_recording_and_wait
stopped=$(date +%s.%N)
note "the stop took $(awk -v a="$stop_begun" -v b="$stopped" 'BEGIN { printf "%.2f", b - a }')s (menu included)"
finish_stop_dialog

movie=$(the_movie)
assert_playable "$movie"
[ "$(stream_count "$movie" a)" -eq 1 ] || fail "the audio stream is missing"
wall=$(awk -v a="$started" -v b="$stopped" 'BEGIN { printf "%.2f", b - a }')
v=$(video_seconds "$movie" 25)
a=$(audio_seconds "$movie")
note "recorded for about ${wall}s: video ${v}s, audio ${a}s"
near "$v" "$wall" 1.5 || fail "video lasts ${v}s for a ${wall}s recording: the recording did not go on"
near "$v" "$a" 0.1 || fail "video ${v}s and audio ${a}s drifted apart"

quit_via_menu
wait_app_exit 15 || fail "the program did not end after Quit"
note "ok"
