#!/usr/bin/env bash
# A take paused from the tray menu and resumed with its hot key is one movie of the recorded
# parts only: what the screen showed while paused is not in it, its frames
# follow each other without a gap, and its sound is as long as its picture.
# A take with "Start after" and "Stop after" begins after the countdown
# (whose window is not in the movie) and stops by itself at the set length,
# with the stop dialog shown.
source "$(dirname "$0")/lib.sh"
make_workdir
ROW_PAUSE_RECORD=$(menu_row "Pause Record" recording)   # selectable while recording
RED='#d02020' GREEN='#20d020' BLUE='#2020d0'
now() { date +%s.%N; }
seconds_between() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b - a }'; }
movie_started() { ls "$MOVIE_DIR" 2>/dev/null | grep -q '^Movie '; }

# frame_colours <movie> <step>: "time r g b" of the centre of a frame every
# <step> seconds.
frame_colours() {
  local t v
  v=$(video_seconds "$1")
  for t in $(awk -v d="$v" -v s="$2" 'BEGIN { for (t = 0.05; t < d - 0.05; t += s) printf "%.2f\n", t }'); do
    ffmpeg -v error -ss "$t" -i "$1" -frames:v 1 -y "$WORK/f.png" || fail "cannot extract a frame at $t s"
    echo "$t $(colour_of "$WORK/f.png" 100x80+270+200)"
  done
}
is_colour() { colour_near "$2 $3 $4" "$1" 40; }
rgb() { printf '%d %d %d' "0x${1:1:2}" "0x${1:3:2}" "0x${1:5:2}"; }

# ---- pause and resume: paused from the menu, resumed with the hot key ----
write_preferences PauseRecordHotkey "Ctrl + Alt + P"
xsetroot -solid "$RED"
start_app
wait_tray_icon
sleep 2  # the hot keys are registered at the end of the start-up
record_screen_via_menu
wait_for 10 movie_started || fail "Start did not begin a recording"
t_start=$(now)
sleep 3
open_tray_menu 1
choose_menu_item "$ROW_PAUSE_RECORD"
sleep 0.5
t_pause=$(now)
xsetroot -solid "$GREEN"   # only while paused
sleep 3
xsetroot -solid "$BLUE"
sleep 0.5
xdotool key ctrl+alt+p   # "PauseRecordHotkey": resumes
t_resume=$(now)
sleep 3
stop_recording_and_wait
t_stop=$(now)
finish_stop_dialog

movie=$(the_movie)
assert_playable "$movie"
recorded=$(awk -v a="$(seconds_between "$t_start" "$t_pause")" -v b="$(seconds_between "$t_resume" "$t_stop")" \
  'BEGIN { printf "%.2f", a + b }')
v=$(video_seconds "$movie")
a=$(audio_seconds "$movie")
note "recorded about ${recorded}s of $(seconds_between "$t_start" "$t_stop")s: video ${v}s, audio ${a}s"
near "$v" "$recorded" 1.0 || fail "the movie lasts ${v}s for about ${recorded}s recorded"
near "$v" "$a" 0.1 || fail "video ${v}s and sound ${a}s differ"
# Each frame one frame period after the one before: no jump where the pause
# was. (The encoder's first packets may leave one out: the start is skipped.)
gaps=$(ffprobe -v error -select_streams v:0 -show_entries packet=pts_time -of csv=p=0 "$movie" |
  sort -n | awk '$1 > 0.2 { if (n++) { d = $1 - p; if (d > m) m = d } } { p = $1 } END { printf "%.3f", m }')
note "largest step between frames: ${gaps}s"
awk -v g="$gaps" 'BEGIN { exit !(g < 0.06) }' || fail "the frames jump by ${gaps}s"
colours=$(frame_colours "$movie" 0.25)
green=$(while read -r t r g b; do is_colour "$(rgb "$GREEN")" "$r" "$g" "$b" && echo "$t"; done <<<"$colours")
[ -z "$green" ] || fail "what the screen showed while paused is in the movie, at $(tr '\n' ' ' <<<"$green")s"
read -r _ r g b <<<"$(head -1 <<<"$colours")"
is_colour "$(rgb "$RED")" "$r" "$g" "$b" || fail "the movie does not begin with the first part ($r $g $b)"
read -r _ r g b <<<"$(tail -1 <<<"$colours")"
is_colour "$(rgb "$BLUE")" "$r" "$g" "$b" || fail "the movie does not end with the resumed part ($r $g $b)"
note "pause: red then blue, no green"
quit_via_menu
wait_app_exit 15 || fail "the program did not end after Quit"
rm -f "$movie"

# ---- a countdown and a set length ----
write_preferences StartDelay 3 StopAfter 00:00:05
xsetroot -solid "$RED"
start_app
wait_tray_icon
open_tray_menu 1
choose_menu_item "$ROW_RECORD_SCREEN"
wait_app_dialog 10 300 || fail "no start dialog"
START_DIALOG=$DIALOG
xdotool key Return
t_start=$(now)
wait_for 3 sh -c 'xdotool search --onlyvisible --name "^Recording starts$" >/dev/null' ||
  fail "no countdown after Start"
wait_for 8 movie_started || fail "the take did not begin after the countdown"
delay=$(seconds_between "$t_start" "$(now)")
note "the take began ${delay}s after Start"
near "$delay" 3 0.6 || fail "the take began ${delay}s after Start, not 3 s"
xdotool search --onlyvisible --name "^Recording starts$" >/dev/null && fail "the countdown stayed on the screen"
wait_app_dialog 12 300 "$START_DIALOG" || fail "the take did not stop by itself: no stop dialog"
finish_stop_dialog
movie=$(the_movie)
assert_playable "$movie"
v=$(video_seconds "$movie")
note "set length 5 s: video ${v}s"
near "$v" 5 0.2 || fail "a take set to 5 s lasts ${v}s"
ffmpeg -v error -ss 0 -i "$movie" -frames:v 1 -y "$WORK/first.png" || fail "cannot read the first frame"
read -r r g b < <(colour_of "$WORK/first.png" 100x80+270+200)
is_colour "$(rgb "$RED")" "$r" "$g" "$b" || fail "the first frame shows the countdown ($r $g $b), not the screen"
quit_via_menu
wait_app_exit 15 || fail "the program did not end after Quit"
note "ok"
