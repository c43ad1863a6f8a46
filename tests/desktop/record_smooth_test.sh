#!/usr/bin/env bash
# Recordings of moving content hold a fresh picture in (nearly) every frame,
# and pictures keep their proportions:
# - Record Screen at 30 frames per second into 640x480 while part of the
#   screen changes every 10 ms: at least 0.8 x 30 distinct pictures per
#   second (a grab on every second frame gives 15), the 16:9 screen fitted
#   as 640x360 between black bars above and below;
# - the "Source" resolution records at the screen's own size.
source "$(dirname "$0")/lib.sh"
make_workdir

xsetroot -solid '#2080c0'
"$LUMIVEX_BUILD_DIR/bench/moving_content" 10 300 250 800 500 &
mover=$!
on_cleanup "kill $mover 2>/dev/null"

distinct_per_second() {  # distinct_per_second <file> <fps>
  local n d
  n=$(video_frames "$1")
  d=$(ffmpeg -nostats -i "$1" -map 0:v:0 -vf mpdecimate -f null - 2>&1 |
    awk -F'frame=' '/frame=/ { split($2, a, " "); n = a[1] } END { print n + 0 }')
  awk -v d="$d" -v n="$n" -v r="$2" 'BEGIN { printf "%.1f", (n > 0 ? d * r / n : 0) }'
}

record_for() {  # record_for <seconds>: Record Screen, then Stop Record
  start_app
  wait_tray_icon
  record_screen_via_menu
  sleep "$1"
  stop_recording_and_wait
  finish_stop_dialog
  quit_via_menu
  wait_app_exit 15 || fail "the program did not end after Quit"
}

movies="$HOME/Videos/Lumivex Screen Recorder"
write_preferences Resolution 640x480 Framerate 30
record_for 4
movie=$(the_movie)
assert_playable "$movie"
rate=$(distinct_per_second "$movie" 30)
note "$(video_frames "$movie") frames, ${rate} distinct pictures per second at 30 frames per second"
awk -v r="$rate" 'BEGIN { exit !(r >= 24) }' || fail "only ${rate} distinct pictures per second at 30"

ffmpeg -v error -ss 2 -i "$movie" -frames:v 1 "$WORK/frame.png" || fail "cannot extract a frame"
read -r r g b < <(colour_of "$WORK/frame.png" 600x40+20+10)
note "above the picture: $r $g $b"
[ "$r" -lt 20 ] && [ "$g" -lt 20 ] && [ "$b" -lt 20 ] || fail "no black bar above the picture ($r $g $b)"
read -r r g b < <(colour_of "$WORK/frame.png" 600x40+20+430)
[ "$r" -lt 20 ] && [ "$g" -lt 20 ] && [ "$b" -lt 20 ] || fail "no black bar below the picture ($r $g $b)"
# The desktop colour just inside the picture's top edge (row 60 of 480).
read -r r g b < <(colour_of "$WORK/frame.png" 60x10+10+66)
note "inside the picture's top-left: $r $g $b (desktop #2080c0 = 32 128 192)"
near "$r" 32 24 && near "$g" 128 24 && near "$b" 192 24 || fail "the picture is not where it should be"

rm -rf "$movies"
write_preferences Resolution Source Framerate 10
record_for 2
movie=$(the_movie)
size=$(ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=s=x:p=0 "$movie")
screen=$(xdpyinfo | awk '/dimensions:/ { print $2 }')
note "Source: ${size} for a ${screen} screen"
[ "$size" = "$screen" ] || fail "a Source recording is ${size}, the screen ${screen}"
note "ok"
