# Helpers that the X11 and Wayland desktop tests share: waiting, teardown,
# and reading back the movies the program wrote. Sourced by
# tests/desktop/lib.sh and tests/wayland/lib.sh, which add what differs per
# desktop (starting the program, input, windows) and define fail.

note() { echo "-- $*"; }

# wait_for <seconds> <command...>: polls every 100 ms until the command
# succeeds.
wait_for() {
  local limit=$(( $1 * 10 )) i
  shift
  for ((i = 0; i < limit; i++)); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}

# near <a> <b> <tolerance>: |a-b| <= tolerance
near() { awk -v a="$1" -v b="$2" -v t="$3" 'BEGIN { d = a - b; if (d < 0) d = -d; exit !(d <= t) }'; }

# ---- teardown ----

# Tests that start more than the program register its teardown with
# on_cleanup <command>; the latest runs first, so what was started last ends
# first. cleanup also ends the processes named in APP_PID, WATCHER_PID and
# CONTENT_PID and removes $WORK (unless KEEP_WORK is set).
ON_CLEANUP=${ON_CLEANUP:-}
on_cleanup() { ON_CLEANUP="$1${ON_CLEANUP:+; $ON_CLEANUP}"; }
cleanup() {
  local p
  for p in ${APP_PID:-} ${WATCHER_PID:-} ${CONTENT_PID:-}; do
    kill "$p" 2>/dev/null && wait "$p" 2>/dev/null
  done
  [ -n "$ON_CLEANUP" ] && eval "$ON_CLEANUP"
  [ -n "${WORK:-}" ] && [ -z "${KEEP_WORK:-}" ] && rm -rf "$WORK"
  return 0
}

# ---- the program's process ----

# wait_app_exit <seconds>: the program ended within that time; its exit
# status is then in APP_STATUS.
wait_app_exit() {
  wait_for "$1" sh -c "! kill -0 $APP_PID" || return 1
  wait "$APP_PID"
  APP_STATUS=$?
  APP_PID=""
  return 0
}

# ---- movies ----

# the_movie: the single movie in $MOVIE_DIR (fails when there is not exactly
# one).
the_movie() {
  local count
  count=$(find "$MOVIE_DIR" -maxdepth 1 -type f -name 'Movie *' 2>/dev/null | wc -l)
  [ "$count" -eq 1 ] || { ls -la "$MOVIE_DIR" >&2; fail "expected one movie in $MOVIE_DIR, found $count"; }
  find "$MOVIE_DIR" -maxdepth 1 -type f -name 'Movie *'
}

stream_count() {  # stream_count <file> <v|a>
  ffprobe -v error -select_streams "$2" -show_entries stream=index -of csv=p=0 "$1" | wc -l
}

# Decoded video frame count.
video_frames() {
  ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 "$1"
}

video_size() {  # WxH of the first video stream
  ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=s=x:p=0 "$1"
}
video_rate() {  # frames per second of the first video stream
  ffprobe -v error -select_streams v:0 -show_entries stream=r_frame_rate -of csv=p=0 "$1" |
    awk -F/ '{ printf "%.3f", ($2 ? $1 / $2 : $1) }'
}

# video_seconds <file> [<fps>]: decoded frames over the frame rate (the
# stream's own unless given).
video_seconds() {
  awk -v n="$(video_frames "$1")" -v r="${2:-$(video_rate "$1")}" 'BEGIN { printf "%.3f", n / r }'
}

# Decoded sound in seconds (the program records at 44100 Hz).
audio_seconds() {
  ffmpeg -v info -nostats -i "$1" -map 0:a:0 -af astats=measure_perchannel=none -f null - 2>&1 |
    awk '/Number of samples:/ { n = $NF } END { printf "%.3f", n / 44100 }'
}

# audio_rms_db <file> [<from seconds> <for seconds>]: the sound's RMS level
# in dB, of the whole file or of the stretch given.
audio_rms_db() {
  ffmpeg -v info -nostats ${2:+-ss "$2" -t "$3"} -i "$1" -map 0:a:0 -af astats=measure_perchannel=none -f null - 2>&1 |
    awk '/RMS level dB:/ { v = $NF } END { print v }'
}

# Decodes the whole file; fails when the decoder reports an error.
assert_playable() {
  local errors
  errors=$(ffmpeg -v error -i "$1" -f null - 2>&1 | head -5)
  [ -z "$errors" ] || fail "$1 does not decode cleanly: $errors"
  [ "$(video_frames "$1")" -gt 0 ] || fail "$1 has no video frames"
}

# ---- pictures ----

# colour_of <image> <WxH+X+Y>: mean colour of the area, "r g b".
colour_of() {
  convert "$1" -crop "$2" +repage -resize 1x1\! -format '%[fx:int(255*r)] %[fx:int(255*g)] %[fx:int(255*b)]' info:
}

# colour_near "<r g b>" "<r g b>" <tolerance>
colour_near() {
  local a b
  read -ra a <<<"$1"
  read -ra b <<<"$2"
  near "${a[0]}" "${b[0]}" "$3" && near "${a[1]}" "${b[1]}" "$3" && near "${a[2]}" "${b[2]}" "$3"
}
