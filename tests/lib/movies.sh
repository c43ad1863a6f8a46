# Reading the movies the program wrote back: which there are, their
# streams, frames, lengths and sound, and whether they decode.
# MOVIE_DIR is the folder the program writes them to (the drivers set it).

# the_movie: the single movie in $MOVIE_DIR (fails when there is not exactly
# one).
the_movie() {
  local count
  count=$(find "$MOVIE_DIR" -maxdepth 1 -type f -name 'Movie *' 2>/dev/null | wc -l)
  [ "$count" -eq 1 ] || { ls -la "$MOVIE_DIR" >&2; fail "expected one movie in $MOVIE_DIR, found $count"; }
  find "$MOVIE_DIR" -maxdepth 1 -type f -name 'Movie *'
}

movie_count() { find "$MOVIE_DIR" -maxdepth 1 -type f -name 'Movie *' 2>/dev/null | wc -l; }
more_movies_than() { [ "$(movie_count)" -gt "$1" ]; }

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

# frame_at <movie> <seconds> <picture>: the frame at that time, as a
# picture; FRAME_W and FRAME_H are its size.
frame_at() {
  ffmpeg -v error -ss "$2" -i "$1" -frames:v 1 -y "$3" || fail "cannot extract a frame at ${2}s"
  read -r FRAME_W FRAME_H < <(identify -format '%w %h\n' "$3")
}
