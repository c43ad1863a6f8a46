#!/usr/bin/env bash
# Records a 1920x1080 headless screen with moving content (it changes twice
# per recorded frame, so every fresh grab differs) with our engine, with
# ffmpeg's own X11 capture and with SimpleScreenRecorder, one after the other,
# same codec, size, rate and sound source. Prints, for each: CPU seconds per
# recorded second, peak memory, frames, distinct pictures per second
# (mpdecimate), repeated and dropped frames, lost audio buffers, the
# video/audio duration gap; then our time per stage, the duration our stop
# dialog would show next to the movie's, and the ratios.
# Usage: bench/record_bench.sh [build-dir] [seconds] [which]
#   which: all (default), avi, mp4, 720p60, 4k (AVI and MP4 of a private
#   3840x2160 screen recorded at "Source" size), 4k_corner (the same with
#   the content moving in one corner only), or long (ours only, 10
#   minutes of AVI at 1080p25: lost buffers, A/V gap, memory after the first
#   minute)
# BENCH_CPUS=LIST (taskset's list, say 2,3) runs each recorder on those
# cores only; the screen and its moving content run where they like.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
seconds=${2:-20}
which=${3:-all}
pin=()
[ -n "${BENCH_CPUS:-}" ] && pin=(taskset -c "$BENCH_CPUS")
scripts/install-deps --with-bench
cmake --build "$build" -j2 --target record_bench moving_content selection_owner >/dev/null

source scripts/headless-desktop.sh
mover="" bigscreen=""
trap '[ -n "$mover" ] && kill $mover 2>/dev/null; [ -n "$bigscreen" ] && kill $bigscreen 2>/dev/null; stop_desktop' EXIT
start_desktop "$build/tests/desktop" >/dev/null
scratch=$(mktemp -d /tmp/lumivex-bench.XXXXXX)
screen=1920x1080      # the size of the screen recorded (the desktop's)
ours_resolution=""    # our "Resolution" preference; empty: the profile's size
video_queue=512       # ffmpeg's queue of grabbed pictures
# Where the content moves: the whole screen, or (4k_corner) a 1920x1080
# corner of it, which a loaded X server can still paint 50 times a second.
mover_area=""
export HOME="$scratch/home"
mkdir -p "$HOME"

move_content() {  # move_content <fps>: changes twice per recorded frame
  [ -n "$mover" ] && kill "$mover" 2>/dev/null
  # shellcheck disable=SC2086 # $mover_area: "x y width height", or empty
  "$build/bench/moving_content" $((500 / $1)) $mover_area &
  mover=$!
  sleep 1
}

frames() { ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 "$1"; }
distinct() { ffmpeg -nostats -i "$1" -map 0:v:0 -vf mpdecimate -f null - 2>&1 | awk -F'frame=' '/frame=/ { split($2, a, " "); n = a[1] } END { print n + 0 }'; }
# Sound: the stream duration the container states. Video: the frames the
# file holds at the frame rate (every recorder here writes a constant rate).
audio_s() {
  local d
  d=$(ffprobe -v error -select_streams a:0 -show_entries stream=duration -of csv=p=0 "$1")
  [ "$d" = N/A ] || [ -z "$d" ] && d=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$1")
  echo "$d"
}
field() { grep -o "\b$1=[^ ]*" <<<"$2" | tail -1 | cut -d= -f2; }

header() {
  echo
  echo "== $1 =="
  printf '%-7s %8s %9s %7s %11s %9s %8s %5s %10s\n' who cpu_s/s peak_MiB frames distinct/s repeated dropped lost av_gap_ms
}

report() {  # report <who> <file> <summary> <fps> [repeated] [dropped]
  local who=$1 f=$2 summary=$3 fps=$4 n d a v t cpu
  n=$(frames "$f"); d=$(distinct "$f"); a=$(audio_s "$f")
  v=$(awk -v n="$n" -v r="$fps" 'BEGIN { printf "%.3f", n / r }')
  # Per second of the take: the longer of picture and sound (a recorder whose
  # picture fell behind has still spent its CPU on the whole take, and one
  # that writes a picture only when it changes has fewer frames than ticks).
  t=$(awk -v v="$v" -v a="$a" 'BEGIN { print (a + 0 > v ? a : v) }')
  cpu=$(awk -v c="$(field cpu "$summary")" -v t="$t" 'BEGIN { printf "%.3f", (t > 0 ? c / t : 0) }')
  printf '%-7s %8s %9d %7d %11.1f %9s %8s %5s %10.0f\n' "$who" "$cpu" \
    "$(( $(field maxrss_kb "$summary") / 1024 ))" "$n" \
    "$(awk -v d="$d" -v t="$t" 'BEGIN { print (t > 0 ? d / t : 0) }')" \
    "${5:-n/a}" "${6:-n/a}" "$(field lost "$summary" | sed 's/^-1$/n\/a/')" \
    "$(awk -v v="$v" -v a="$a" 'BEGIN { d = (v - a) * 1000; print d < 0 ? -d : d }')"
  printf -v "cpu_$who" '%s' "$cpu"
  printf -v "distinct_$who" '%s' "$(awk -v d="$d" -v t="$t" 'BEGIN { print (t > 0 ? d / t : 0) }')"
}

run_ours() {  # run_ours <ext> <WxH> <bitrate> <fps> <seconds>
  local out movie
  out=$(cd "$scratch" && "${pin[@]}" "$build/bench/record_bench" ours "$5" "$1" "${ours_resolution:-$2}" "$3" "$4" \
    2>"$scratch/ours.log")
  movie="$scratch/$(basename "$(sed -n 's/^movie=//p' <<<"$out")")"
  report ours "$movie" "$(tail -1 <<<"$out")" "$4" "$(field repeated "$out")" "$(field dropped "$out")"
  stages=$(sed -n 's/^stages //p' <<<"$out")
  durations="stop dialog $(field duration_s "$out") s, movie $(frames "$movie") frames = $(awk \
    -v n="$(frames "$movie")" -v r="$4" 'BEGIN { printf "%.2f", n / r }') s"
  encoder=$(grep -ho "Video encoder.*" "$scratch/ours.log" 2>/dev/null | tail -1 || true)
  extra="$out"
}

run_ffmpeg() {  # run_ffmpeg <ext> <WxH> <fps> <codec args...>
  local ext=$1 size=$2 fps=$3 out p
  shift 3
  out=$("${pin[@]}" "$build/bench/record_bench" run ffmpeg -nostdin -v error -y -progress "$scratch/ffmpeg.progress" \
    -thread_queue_size "$video_queue" -f x11grab -framerate "$fps" -video_size "$screen" -i "$DISPLAY" \
    -thread_queue_size 512 -f pulse -i default -t "$seconds" \
    -vf "scale=${size/x/:}" -r "$fps" "$@" -pix_fmt yuv420p -ar 44100 -ac 2 -b:a 64000 "$scratch/ffmpeg.$ext")
  p="$scratch/ffmpeg.progress"
  report ffmpeg "$scratch/ffmpeg.$ext" "$out" "$fps" \
    "$(sed -n 's/^dup_frames=//p' "$p" | tail -1)" "$(sed -n 's/^drop_frames=//p' "$p" | tail -1)"
}

run_peer() {  # run_peer <ext> <WxH> <fps> <[output] settings lines...>
  local ext=$1 size=$2 fps=$3 w h out
  shift 3
  w=${size%x*} h=${size#*x}
  local conf="$scratch/ssr.conf"
  {
    echo "[input]"
    echo "audio_enabled=true"
    echo "audio_backend=pulseaudio"
    echo "audio_pulseaudio_source=$(pactl get-default-source)"
    echo "video_area=fixed"
    echo "video_x=0"; echo "video_y=0"; echo "video_w=${screen%x*}"; echo "video_h=${screen#*x}"
    echo "video_frame_rate=$fps"
    echo "video_record_cursor=true"
    if [ "$size" = "$screen" ]; then echo "video_scale=false"; else
      echo "video_scale=true"; echo "video_scaled_w=$w"; echo "video_scaled_h=$h"; fi
    echo "[output]"
    echo "file=$scratch/peer.$ext"
    echo "add_timestamp=false"
    echo "separate_files=false"
    echo "video_allow_frame_skipping=false"
    printf '%s\n' "$@"
    echo "[welcome]"
    echo "skip_page=true"
  } >"$conf"
  out=$("${pin[@]}" "$build/bench/record_bench" run-stdin "$seconds" simplescreenrecorder --settingsfile="$conf" \
    --start-hidden --no-systray --start-recording 2>"$scratch/peer.log" | tail -1)
  report peer "$scratch/peer.$ext" "$out" "$fps"
}

ratios() {  # ratios <fps>
  echo "ours: $stages"
  echo "ours: $durations"
  echo "ours: $encoder"
  awk -v o="$cpu_ours" -v f="$cpu_ffmpeg" -v p="$cpu_peer" -v d="$distinct_ours" -v r="$1" 'BEGIN {
    printf "cpu ours/ffmpeg %.2f (target <= 0.70), ", (f > 0 ? o / f : -1)
    printf "ours/peer %.2f (target <= 1.00); ", (p > 0 ? o / p : -1)
    printf "distinct/frame rate ours %.2f (target >= 0.95)\n", d / r }'
}

profile() {  # profile <title> <ext> <WxH> <bitrate> <fps> <ffmpeg codec args> -- <peer settings>
  local title=$1 ext=$2 size=$3 rate=$4 fps=$5
  shift 5
  local ff=() peer=()
  while [ $# -gt 0 ] && [ "$1" != -- ]; do ff+=("$1"); shift; done
  shift
  peer=("$@")
  move_content "$fps"
  header "$title, ${seconds}s"
  run_ours "$ext" "$size" "$rate" "$fps" "$seconds"
  run_ffmpeg "$ext" "$size" "$fps" "${ff[@]}"
  run_peer "$ext" "$size" "$fps" "${peer[@]}"
  ratios "$fps"
}

avi() {
  profile "MPEG-4 AVI 5 Mb/s + MP3, 1920x1080, 25 fps" avi 1920x1080 5000000 25 \
    -c:v mpeg4 -g 12 -b:v 5000000 -c:a libmp3lame -- \
    container=other container_av=avi video_codec=other video_codec_av=mpeg4 video_kbit_rate=5000 \
    "video_options=g=12" audio_codec=other audio_codec_av=libmp3lame audio_kbit_rate=64
}
mp4() {
  profile "H.264 veryfast MP4 4 Mb/s + AAC, 1920x1080, 25 fps" mp4 1920x1080 4000000 25 \
    -c:v libx264 -preset veryfast -g 12 -b:v 4000000 -c:a aac -- \
    container=mp4 video_codec=h264 video_h264_preset=2 video_h264_crf=23 audio_codec=aac \
    audio_kbit_rate=64
}
hd60() {
  profile "H.264 veryfast MP4 4 Mb/s + AAC, 1280x720, 60 fps" mp4 1280x720 4000000 60 \
    -c:v libx264 -preset veryfast -g 12 -b:v 4000000 -c:a aac -- \
    container=mp4 video_codec=h264 video_h264_preset=2 video_h264_crf=23 audio_codec=aac \
    audio_kbit_rate=64
}
# The heavy takes: a 3840x2160 screen at "Source" size, 25 fps, at the
# largest bit rate the profiles offer. A private X server of that size
# stands in for the desktop's (the sound server stays the desktop's).
four_k() {
  local dnum="$scratch/bigscreen"
  Xvfb -displayfd 3 -screen 0 3840x2160x24 -nolisten tcp 3>"$dnum" >"$scratch/xvfb4k.log" 2>&1 &
  bigscreen=$!
  for ((i = 0; i < 100; i++)); do [ -s "$dnum" ] && break; sleep 0.1; done
  local desktop=$DISPLAY
  export DISPLAY=":$(head -n1 "$dnum")"
  screen=3840x2160 ours_resolution=Source video_queue=16
  profile "MPEG-4 AVI 8 Mb/s + MP3, 3840x2160 (Source), 25 fps" avi 3840x2160 8000000 25 \
    -c:v mpeg4 -g 12 -b:v 8000000 -c:a libmp3lame -- \
    container=other container_av=avi video_codec=other video_codec_av=mpeg4 video_kbit_rate=8000 \
    "video_options=g=12" audio_codec=other audio_codec_av=libmp3lame audio_kbit_rate=64
  profile "H.264 veryfast MP4 8 Mb/s + AAC, 3840x2160 (Source), 25 fps" mp4 3840x2160 8000000 25 \
    -c:v libx264 -preset veryfast -g 12 -b:v 8000000 -c:a aac -- \
    container=mp4 video_codec=h264 video_h264_preset=2 video_h264_crf=23 audio_codec=aac \
    audio_kbit_rate=64
  screen=1920x1080 ours_resolution="" video_queue=512
  export DISPLAY=$desktop
  kill "$mover" "$bigscreen" 2>/dev/null || true
  mover="" bigscreen=""
}
long_run() {
  move_content 25
  header "ours only: MPEG-4 AVI 5 Mb/s + MP3, 1920x1080, 25 fps, 600 s"
  run_ours avi 1920x1080 5000000 25 600
  echo "ours: $stages"
  echo "memory: $(field rss_1min_kb "$extra") kB after the first minute, peak afterwards $(field rss_peak_after_kb "$extra") kB"
}

case "$which" in
  all) avi; mp4; hd60 ;;
  avi) avi ;;
  mp4) mp4 ;;
  720p60) hd60 ;;
  4k) four_k ;;
  4k_corner) mover_area="0 0 1920 1080" four_k ;;
  long) long_run ;;
esac
rm -rf "$scratch"
