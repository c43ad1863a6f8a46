#!/usr/bin/env bash
# Records a screen of known moving content with our engine, with ffmpeg's
# own X11 capture and with SimpleScreenRecorder, one after the other, same
# size, rate and sound source, and prints our figures next to theirs.
#
# The content (bench/scroll_content.c) is a tall picture scrolled at a steady
# rate: a terminal scrolling a build log a line at a time (10 lines a
# second), or a styled page scrolled smoothly (120 pixels a second) (bench/make_scroll_pages.sh draws both). Every step shows
# its number in a strip at the top left corner; each frame of a recording is
# read back (bench/scroll_compare.c): the step it shows tells the pictures
# the recorder repeated, and the same step rendered again from the picture
# is the lossless reference that frame is compared with (SSIM below the
# strip, in the movie's own pixel format; the strip itself is left out). Alignment is thus picture by
# picture, whatever a recorder's start, timing, repeats or drops. The screen
# is a private X server of its own (no window manager or panel in the
# picture), on the cores the recorders are not pinned to.
#
# Per take: CPU seconds per recorded second, peak memory, frames, distinct
# pictures a second, repeated frames as the recorder counted them
# (rep_said) and as the file shows them (rep_file), dropped frames, lost
# audio buffers, the video/audio duration gap, the video stream's MB (10^6
# bytes) per minute and SSIM against the reference (luma, and all planes).
# Usage: bench/record_bench.sh [build-dir] [seconds] [which] [runs]
#   which:
#     all (default)  avi, mp4 and 720p60 below
#     avi, mp4       MPEG-4 AVI 5 Mb/s or H.264 MP4 4 Mb/s, 1080p25, peers set alike
#     720p60         H.264 MP4 4 Mb/s, the 1080p screen scaled to 1280x720, 60 fps
#     quality        1080p25 of the terminal and of the page: every shipped
#                    profile, ffmpeg -c:v libx264 -preset veryfast -crf 18 and
#                    SimpleScreenRecorder (H.264 veryfast CRF 23): size and SSIM
#     cores          the 1080p25 page with the MP4 and the AVI profile against
#                    ffmpeg and SimpleScreenRecorder, on two cores and on all:
#                    CPU, medians of <runs> runs (default 3)
#     4k             4K25 H.264 (the MP4 profile at "Source") on two cores:
#                    distinct pictures, repeats said and in the file, CPU
#                    against ffmpeg and SimpleScreenRecorder, medians of <runs>
#     4k_corner      4K25 AVI and MP4 with the page moving in a 1920x1080
#                    corner only (a loaded X server can still paint that)
#     long           ours only: ten minutes of AVI at 1080p25 (lost buffers,
#                    A/V gap, memory after the first minute)
#   BENCH_CPUS: the "two cores" (default 0,1); each recorder's whole process
#   tree runs under taskset on them. BENCH_SCREEN_CPUS: the cores of the X
#   server and the content (default: all the others; e.g. 2,3 keeps a
#   two-core set-up on four cores in all). BENCH_KEEP=1 keeps the movies.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
seconds=${2:-20}
which=${3:-all}
runs=${4:-3}
two_cores=${BENCH_CPUS:-0,1}
flock /tmp/lumivex-apt.lock scripts/install-deps --with-bench
cmake --build "$build" -j2 --target record_bench scroll_content scroll_compare selection_owner >/dev/null

source scripts/headless-desktop.sh
content="" bigscreen=""
trap '[ -n "$content" ] && kill $content 2>/dev/null; [ -n "$bigscreen" ] && kill $bigscreen 2>/dev/null; stop_desktop; [ -z "${BENCH_KEEP:-}" ] && rm -rf "$scratch"' EXIT
scratch=$(mktemp -d /tmp/lumivex-bench.XXXXXX)
start_desktop "$build/tests/desktop" >/dev/null # the sound server and the session bus
export HOME="$scratch/home"
mkdir -p "$HOME"
# Ours runs from a copy of the output folder (its profiles and theme beside it).
app="$scratch/app"
mkdir -p "$app"
cp -r "$build/bin/." "$app/"
cp "$build/bench/record_bench" "$app/"

# The cores the screen's side (X server, content) runs on: the others.
cpu_list() {  # cpu_list <list as taskset writes it, "0-3,8">: one number a line
  local part
  for part in ${1//,/ }; do seq "${part%-*}" "${part#*-}"; done
}
if [ -n "${BENCH_SCREEN_CPUS:-}" ]; then
  screen_cpus=$BENCH_SCREEN_CPUS
else
  screen_cpus=$(comm -23 <(cpu_list "$(taskset -pc $$ | sed 's/.*: //')" | sort) \
    <(cpu_list "$two_cores" | sort) | sort -n | paste -sd,)
  [ "$(tr , '\n' <<<"$screen_cpus" | grep -c .)" -ge 2 ] || screen_cpus=""
fi
# A plain command before the program (not a function, which would run in a
# shell of its own): $! is then the program's own process id.
on_screen_cpus=(env)
[ -n "$screen_cpus" ] && on_screen_cpus=(taskset -c "$screen_cpus")

echo "machine: $(nproc) cores, $(uptime | sed 's/.*load/load/'); recorders pinned to $two_cores where said, screen on ${screen_cpus:-any}"

screen=""             # the size of the screen recorded
ours_resolution=""    # our "Resolution" preference; empty: the take's size
video_queue=512       # ffmpeg's queue of grabbed pictures
pin=""                # cores of the recorders ("" = all)
full=1                # 1: size and SSIM; 0: the step strip only

# A private X server of the given size (on the screen's cores).
use_screen() {  # use_screen <WxH>
  [ "$screen" = "$1" ] && return
  stop_content
  [ -n "$bigscreen" ] && kill "$bigscreen" 2>/dev/null && wait "$bigscreen" 2>/dev/null
  local dnum="$scratch/dnum"
  rm -f "$dnum"
  "${on_screen_cpus[@]}" Xvfb -displayfd 3 -screen 0 "$1"x24 -nolisten tcp 3>"$dnum" >"$scratch/xvfb.log" 2>&1 &
  bigscreen=$!
  for ((i = 0; i < 100; i++)); do [ -s "$dnum" ] && break; sleep 0.1; done
  [ -s "$dnum" ] || { echo "no X server of $1" >&2; exit 1; }
  DISPLAY=":$(head -n1 "$dnum")"
  export DISPLAY
  screen=$1
}

# Content: "terminal" (SCROLL_LINES lines a second, default 10) or "page"
# (SCROLL_SPEED pixels a second at 1080 rows, default 120: a steady reading
# pace), a step twice per frame at <fps>, in the whole screen or a rectangle.
scroll_lines=${SCROLL_LINES:-10} scroll_speed=${SCROLL_SPEED:-120}
stop_content() {  # and says how many steps it could draw
  if [ -n "$content" ]; then
    kill "$content" 2>/dev/null || true
    wait "$content" 2>/dev/null || true
    content=""
    echo "  content ($content_kind, ${motion[2]} pixels a second, a step every $step_ms ms): $(tail -1 "$scratch/content.err")"
  fi
}
show_content() {  # show_content <terminal|page> <fps> [x y w h]
  local kind=$1 fps=$2
  shift 2
  stop_content
  window=("$@")
  [ ${#window[@]} -gt 0 ] || window=(0 0 "${screen%x*}" "${screen#*x}")
  # The pictures for the window's size (made once).
  local pages="$scratch/pages-${window[2]}x${window[3]}"
  [ -s "$pages/scroll.env" ] || bench/make_scroll_pages.sh "${window[2]}x${window[3]}" "$pages"
  # shellcheck source=/dev/null
  source "$pages/scroll.env"
  step_ms=$((500 / fps))
  if [ "$kind" = terminal ]; then
    motion=("$pages/terminal.ppm" "$step_ms" $((scroll_lines * TERMINAL_LINE)) "$TERMINAL_LINE")
  else
    motion=("$pages/page.ppm" "$step_ms" $((scroll_speed * window[3] / 1080)) 1)
  fi
  "${on_screen_cpus[@]}" "$build/bench/scroll_content" "${motion[@]}" "${window[@]}" \
    >"$scratch/content.out" 2>"$scratch/content.err" &
  content=$!
  for ((i = 0; i < 100; i++)); do grep -qs shown "$scratch/content.out" && break; sleep 0.1; done
  grep -qs shown "$scratch/content.out" || { cat "$scratch/content.err" >&2; exit 1; }
  content_kind=$kind
  sleep 1
}

pinned() { if [ -n "$pin" ]; then taskset -c "$pin" "$@"; else "$@"; fi; }
field() { grep -o "\b$1=[^ ]*" <<<"$2" | tail -1 | cut -d= -f2; }
# Sound: the stream duration the container states.
audio_s() {
  local d
  d=$(ffprobe -v error -select_streams a:0 -show_entries stream=duration -of csv=p=0 "$1" 2>/dev/null || true)
  if [ "$d" = N/A ] || [ -z "$d" ]; then
    [ -n "$(ffprobe -v error -select_streams a:0 -show_entries stream=index -of csv=p=0 "$1")" ] || { echo 0; return; }
    d=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$1")
  fi
  echo "$d"
}

# Reads a movie back: sets m_frames, m_bytes (video stream), m_video_s,
# m_distinct, m_rep_file, m_unreadable, m_ssim_y, m_ssim.
analyse() {  # analyse <movie>
  local f=$1 size stats
  m_ssim_y=- m_ssim=-
  read -r m_bytes m_video_s < <(ffprobe -v error -select_streams v:0 \
    -show_entries packet=pts_time,dts_time,duration_time,size -of csv=p=0 "$f" | awk -F, '
    { t = ($1 == "N/A" ? $2 : $1) + 0; d = ($3 == "N/A" ? 0 : $3); bytes += $4
      if (NR == 1 || t < first) first = t; if (t + d > last) last = t + d }
    END { printf "%d %.3f\n", bytes, last - first }')
  size=$(ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=s=x:p=0 "$f")
  local decode=(ffmpeg -nostdin -v error -i "$f" -map 0:v:0 -fps_mode passthrough -f rawvideo -pix_fmt rgb24 -)
  if [ "$full" = 1 ] && [ "$size" = "$screen" ]; then
    compare_with_reference "$f" "${decode[@]}"
  else
    "${decode[@]}" | "$build/bench/scroll_compare" "${motion[@]}" "$screen" "$size" "${window[@]}" \
      2>"$scratch/compare.log" >/dev/null
  fi
  stats=$(tail -1 "$scratch/compare.log")
  m_frames=$(field frames "$stats")
  m_distinct=$(field distinct "$stats")
  m_rep_file=$(field repeated "$stats")
  m_unreadable=$(field unreadable "$stats")
  [ "${m_unreadable:-0}" = 0 ] || echo "  ($f: $m_unreadable frames whose step number does not read)"
}

# SSIM of every frame of the movie against the reference of the step it
# shows (ffmpeg's ssim filter, the window below the strip), in the movie's
# own pixel format: the reference is converted as the movie's colour tags
# say (BT.601, limited range when untagged); a movie of RGB or palette
# pictures is compared in RGB, its ssim_y in grey. Sets m_ssim_y, m_ssim.
compare_with_reference() {  # compare_with_reference <movie> <decode command...>
  local f=$1 format matrix range rows strip out to_ref
  shift
  local tags
  tags=$(ffprobe -v error -select_streams v:0 -show_entries stream=pix_fmt,color_space,color_range \
    -of default=nw=1 "$f")
  format=$(sed -n 's/^pix_fmt=//p' <<<"$tags")
  matrix=$(sed -n 's/^color_space=//p' <<<"$tags")
  range=$(sed -n 's/^color_range=//p' <<<"$tags")
  strip=$("$build/bench/scroll_compare" --strip-height)
  rows=$((window[3] - strip))
  local cut_movie="crop=${window[2]}:$rows:${window[0]}:$((window[1] + strip))"
  local cut_ref="crop=${window[2]}:$rows:0:$strip" graph maps=(-map '[all]')
  # Untagged, or tagged with one of the BT.601 names: BT.601.
  [[ $matrix =~ ^(bt470bg|smpte170m|unknown)?$ ]] && matrix=bt601
  case "$range" in pc) range=pc ;; *) range=tv ;; esac
  if [[ $format =~ ^yuv ]]; then
    to_ref="scale=out_color_matrix=$matrix:out_range=$range,format=$format"
    graph="[0:v]setpts=N/(25*TB),${cut_movie}[m];[1:v]setpts=N/(25*TB),$to_ref,${cut_ref}[r];[m][r]ssim[all]"
  else
    graph="[0:v]setpts=N/(25*TB),$cut_movie,format=gbrp,split[m1][m2];[1:v]setpts=N/(25*TB),$cut_ref,format=gbrp,split[r1][r2];[m1][r1]ssim[all];[m2]format=gray[g1];[r2]format=gray[g2];[g1][g2]ssim[y]"
    maps+=(-map '[y]')
  fi
  "${@}" | "$build/bench/scroll_compare" --references "${motion[@]}" "$screen" "$screen" \
    "${window[@]}" 2>"$scratch/compare.log" |
    ffmpeg -nostdin -hide_banner -i "$f" -f rawvideo -pix_fmt rgb24 -s "${window[2]}x${window[3]}" \
      -framerate 25 -i - -filter_complex "$graph" "${maps[@]}" -f null - 2>"$scratch/ssim.log" || true
  out=$(grep 'SSIM' "$scratch/ssim.log" || true)
  if [[ $format =~ ^yuv ]]; then
    m_ssim_y=$(sed -n 's/.* Y:\([0-9.]*\) .*/\1/p' <<<"$out" | head -1)
    m_ssim=$(sed -n 's/.* All:\([0-9.]*\) .*/\1/p' <<<"$out" | head -1)
  else
    m_ssim=$(sed -n 's/.* R:.* All:\([0-9.]*\) .*/\1/p' <<<"$out" | head -1)
    m_ssim_y=$(sed -n 's/.* Y:\([0-9.]*\) .*/\1/p' <<<"$out" | head -1)
  fi
  if [ -z "$m_ssim" ]; then
    m_ssim=- m_ssim_y=-
    echo "  ($f: no SSIM: $(grep -v '^ ' "$scratch/ssim.log" | tail -2 | tr '\n' ' '))"
  fi
}

header() {
  echo
  echo "== $1 =="
  printf '%-22s %7s %8s %6s %10s %8s %8s %7s %5s %9s %7s %8s %8s\n' who cpu_s/s peak_MiB frames \
    distinct/s rep_said rep_file dropped lost av_gap_ms MB/min ssim_y ssim
}

# Prints a take's row and appends "<who> <cpu_s/s> <distinct/s> <MB/min>
# <ssim_y> <repeats said> <repeats in the file> <frames>" to $scratch/rows.
report() {  # report <who> <movie> <summary> <fps> [repeated] [dropped]
  local who=$1 f=$2 summary=$3 fps=$4 a v t cpu distinct mb
  if [ ! -s "$f" ]; then
    printf '%-22s no movie (%s)\n' "$who" "$(tail -c 300 "$scratch/take.log" | tr '\n' ' ')"
    return
  fi
  analyse "$f"
  a=$(audio_s "$f")
  v=$m_video_s
  # Per second of the take: the longer of picture and sound (a recorder whose
  # picture fell behind has still spent its CPU on the whole take).
  t=$(awk -v v="$v" -v a="$a" 'BEGIN { print (a + 0 > v + 0 ? a : v) }')
  cpu=$(awk -v c="$(field cpu "$summary")" -v t="$t" 'BEGIN { printf "%.3f", (t > 0 ? c / t : 0) }')
  distinct=$(awk -v d="$m_distinct" -v t="$t" 'BEGIN { printf "%.1f", (t > 0 ? d / t : 0) }')
  mb=$(awk -v b="$m_bytes" -v v="$v" 'BEGIN { printf "%.2f", (v > 0 ? b / v * 60 / 1e6 : 0) }')
  printf '%-22s %7s %8d %6d %10s %8s %8s %7s %5s %9.0f %7s %8s %8s\n' "$who" "$cpu" \
    "$(($(field maxrss_kb "$summary") / 1024))" "$m_frames" "$distinct" "${5:-n/a}" "$m_rep_file" \
    "${6:-n/a}" "$(field lost "$summary" | sed 's/^-1$/n\/a/')" \
    "$(awk -v v="$v" -v a="$a" 'BEGIN { d = (a + 0 > 0 ? (v - a) * 1000 : 0); print d < 0 ? -d : d }')" \
    "$mb" "$m_ssim_y" "$m_ssim"
  echo "$who $cpu $distinct $mb $m_ssim_y ${5:-n/a} $m_rep_file $m_frames" >>"$scratch/rows"
  [ -n "${BENCH_KEEP:-}" ] || rm -f "$f"
}

ours_summary() {  # ours_summary <record_bench output>: the extra line of ours
  local out=$1
  echo "  ours: $(sed -n 's/^stages //p' <<<"$out"); stop dialog $(field duration_s "$out") s;" \
    "$(grep -ho "Video encoder.*" "$scratch/take.log" 2>/dev/null | tail -1 || true)"
}

# Ours with preferences set directly (the legacy set-ups), or with a shipped
# profile as the Output page stores it.
run_ours() {  # run_ours <who> <seconds> <fps> ours <ext> <WxH> <bitrate> | profile <name> <WxH>
  local who=$1 secs=$2 fps=$3 out movie
  shift 3
  if [ "$1" = ours ]; then
    out=$(cd "$app" && pinned ./record_bench ours "$secs" "$2" "${ours_resolution:-$3}" "$4" "$fps" 2>"$scratch/take.log") || true
  else
    out=$(cd "$app" && pinned ./record_bench profile "$secs" "$2" "${ours_resolution:-$3}" "$fps" 2>"$scratch/take.log") || true
  fi
  movie="$app/$(basename "$(sed -n 's/^movie=//p' <<<"$out")")"
  [ -n "$(sed -n 's/^movie=//p' <<<"$out")" ] || movie=""
  local extra
  extra=$(ours_summary "$out")
  report "$who" "$movie" "$(tail -1 <<<"$out")" "$fps" "$(field repeated "$out")" "$(field dropped "$out")"
  [ "${BENCH_QUIET_OURS:-}" = 1 ] || echo "$extra"
  ours_out=$out
}

run_ffmpeg() {  # run_ffmpeg <who> <ext> <WxH> <fps> <codec args...> (4:2:0 unless they say)
  local who=$1 ext=$2 size=$3 fps=$4 out p
  shift 4
  rm -f "$scratch/ffmpeg.$ext"
  out=$(pinned "$app/record_bench" run ffmpeg -nostdin -v error -y -progress "$scratch/ffmpeg.progress" \
    -thread_queue_size "$video_queue" -f x11grab -framerate "$fps" -video_size "$screen" -i "$DISPLAY" \
    -thread_queue_size 512 -f pulse -i default -t "$seconds" \
    -vf "scale=${size/x/:}" -r "$fps" -pix_fmt yuv420p "$@" -ar 44100 -ac 2 -b:a 64000 \
    "$scratch/ffmpeg.$ext" 2>"$scratch/take.log") || true
  p="$scratch/ffmpeg.progress"
  report "$who" "$scratch/ffmpeg.$ext" "$out" "$fps" \
    "$(sed -n 's/^dup_frames=//p' "$p" | tail -1)" "$(sed -n 's/^drop_frames=//p' "$p" | tail -1)"
}

run_peer() {  # run_peer <who> <ext> <WxH> <fps> <[output] settings lines...>
  local who=$1 ext=$2 size=$3 fps=$4 w h out
  shift 4
  w=${size%x*} h=${size#*x}
  local conf="$scratch/ssr.conf"
  rm -f "$scratch/peer.$ext"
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
  out=$(pinned "$app/record_bench" run-stdin "$seconds" simplescreenrecorder --settingsfile="$conf" \
    --start-hidden --no-systray --start-recording 2>"$scratch/take.log" | tail -1) || true
  report "$who" "$scratch/peer.$ext" "$out" "$fps"
}

# The peers' settings for each codec.
ffmpeg_x264=(-c:v libx264 -preset veryfast -crf 18 -c:a aac)
ssr_x264=(container=mp4 video_codec=h264 video_h264_preset=2 video_h264_crf=23 audio_codec=aac audio_kbit_rate=64)
ssr_mpeg4() {  # ssr_mpeg4 <kbit/s>: sets ssr_mpeg4
  ssr_mpeg4=(container=other container_av=avi video_codec=other video_codec_av=mpeg4 "video_kbit_rate=$1"
    "video_options=g=12" audio_codec=other audio_codec_av=libmp3lame audio_kbit_rate=64)
}

# Ratios of ours to each peer, from the rows of the takes since the last call.
ratios() {  # ratios <fps>
  awk -v r="$1" '
    $1 == "ours" || $1 ~ /^ours/ { o = $2; d = $3 } $1 == "ffmpeg" { f = $2 } $1 == "peer" { p = $2 }
    END { printf "cpu ours/ffmpeg %.2f (target <= 0.70), ours/peer %.2f (target <= 0.90); ", \
            (f > 0 ? o / f : -1), (p > 0 ? o / p : -1)
          printf "distinct/frame rate ours %.2f (target >= 0.95)\n", d / r }' "$scratch/rows"
  : >"$scratch/rows"
}

# The legacy set-ups: ours with the bit rate given, the peers set alike.
profile() {  # profile <title> <ext> <WxH> <bitrate> <fps> <ffmpeg codec args> -- <peer settings>
  local title=$1 ext=$2 size=$3 rate=$4 fps=$5
  shift 5
  local ff=() peer=()
  while [ $# -gt 0 ] && [ "$1" != -- ]; do ff+=("$1"); shift; done
  shift
  peer=("$@")
  # shellcheck disable=SC2086 # $content_area: "x y width height", or empty
  show_content page "$fps" ${content_area:-}
  : >"$scratch/rows"
  header "$title, ${seconds}s, $content_kind"
  run_ours ours "$seconds" "$fps" ours "$ext" "$size" "$rate"
  run_ffmpeg ffmpeg "$ext" "$size" "$fps" "${ff[@]}"
  run_peer peer "$ext" "$size" "$fps" "${peer[@]}"
  ratios "$fps"
}

avi() {
  use_screen 1920x1080
  ssr_mpeg4 5000
  profile "MPEG-4 AVI 5 Mb/s + MP3, 1920x1080, 25 fps" avi 1920x1080 5000000 25 \
    -c:v mpeg4 -g 12 -b:v 5000000 -c:a libmp3lame -- "${ssr_mpeg4[@]}"
}
mp4() {
  use_screen 1920x1080
  profile "H.264 veryfast MP4 4 Mb/s + AAC, 1920x1080, 25 fps" mp4 1920x1080 4000000 25 \
    -c:v libx264 -preset veryfast -g 12 -b:v 4000000 -c:a aac -- "${ssr_x264[@]}"
}
hd60() {
  use_screen 1920x1080
  profile "H.264 veryfast MP4 4 Mb/s + AAC, 1280x720, 60 fps" mp4 1280x720 4000000 60 \
    -c:v libx264 -preset veryfast -g 12 -b:v 4000000 -c:a aac -- "${ssr_x264[@]}"
}

# Every shipped profile at 1080p25 against x264 at constant quality and
# SimpleScreenRecorder, on the terminal and on the page.
quality() {
  use_screen 1920x1080
  local names=() kind name who
  mapfile -t names < <(cd "$app" && ./record_bench profiles)
  local summary="$scratch/quality"
  : >"$summary"
  for kind in terminal page; do
    show_content "$kind" 25
    : >"$scratch/rows"
    header "1080p25 $kind, ${seconds}s: every shipped profile, x264 CRF 18, SimpleScreenRecorder"
    # The method's check: a lossless capture must read SSIM 1 everywhere.
    seconds=5 run_ffmpeg lossless-ffv1-5s mkv 1920x1080 25 -c:v ffv1 -pix_fmt bgr0 -c:a flac
    for name in "${names[@]}"; do
      who="ours:${name%% (*}"
      BENCH_QUIET_OURS=1 run_ours "${who// /-}" "$seconds" 25 profile "$name" 1920x1080
    done
    run_ffmpeg ffmpeg mp4 1920x1080 25 "${ffmpeg_x264[@]}"
    run_peer peer mp4 1920x1080 25 "${ssr_x264[@]}"
    sed "s/^/$kind /" "$scratch/rows" >>"$summary"
  done
  echo
  echo "== summary: video MB a minute and luma SSIM, ours against x264 CRF 18 (target: <= 1.2x its size at SSIM >= 0.998) =="
  awk '$2 == "ffmpeg" { x[$1] = $5 }
       { rows[NR] = $0 }
       END { printf "%-9s %-22s %8s %8s %9s\n", "content", "who", "MB/min", "ssim_y", "x_x264"
             for (i = 1; i <= NR; ++i) { split(rows[i], f, " ")
               printf "%-9s %-22s %8s %8s %9s\n", f[1], f[2], f[5], f[6], (x[f[1]] > 0 ? sprintf("%.2f", f[5] / x[f[1]]) : "-") } }' "$summary"
}

# Medians of the rows of several runs (report's lines), and the repeats of
# all the runs together.
medians() {  # medians <rows file> <title> <the target of ours/peer>
  echo "-- $2: medians of $runs runs"
  awk '{ if (!($1 in n)) name[++k] = $1
         n[$1]++; cpu[$1, n[$1]] = $2; dis[$1, n[$1]] = $3; mb[$1, n[$1]] = $4
         said[$1] = $6 == "n/a" ? "n/a" : said[$1] + $6; file[$1] += $7; frames[$1] += $8 }
    function med(a, who, m,   i, j, t, v) { for (i = 1; i <= m; ++i) v[i] = a[who, i]
      for (i = 1; i <= m; ++i) for (j = i + 1; j <= m; ++j) if (v[j] < v[i]) { t = v[i]; v[i] = v[j]; v[j] = t }
      return m % 2 ? v[(m + 1) / 2] : (v[m / 2] + v[m / 2 + 1]) / 2 }
    END { for (i = 1; i <= k; ++i) { w = name[i]
            printf "   %-10s cpu_s/s %6.3f  distinct/s %5.1f  MB/min %6.2f  repeats said %s, in the files %d of %d frames\n",
              w, med(cpu, w, n[w]), med(dis, w, n[w]), med(mb, w, n[w]), said[w], file[w], frames[w] } }' "$1"
  # The ratio of ours to each peer, run by run (the takes of one run ran back
  # to back), then their median.
  awk -v target="$3" '{ if ($1 ~ /^ours/) { r++; o[r] = $2 } else if ($1 == "ffmpeg") f[r] = $2; else if ($1 == "peer") p[r] = $2 }
    function med(v, m,   i, j, t) { for (i = 1; i <= m; ++i) for (j = i + 1; j <= m; ++j) if (v[j] < v[i]) { t = v[i]; v[i] = v[j]; v[j] = t }
      return m % 2 ? v[(m + 1) / 2] : (v[m / 2] + v[m / 2 + 1]) / 2 }
    END { for (i = 1; i <= r; ++i) { a[i] = f[i] > 0 ? o[i] / f[i] : 0; b[i] = p[i] > 0 ? o[i] / p[i] : 0 }
          printf "   cpu ours/ffmpeg %.2f (target <= 0.70), ours/peer %.2f (target <= %s), medians of the runs'"'"' ratios\n", med(a, r), med(b, r), target }' "$1"
}

# The 1080p25 page with the MP4 and the AVI profile, on two cores and on all.
cores() {
  use_screen 1920x1080
  show_content page 25
  full=0
  local where codec run rows
  for codec in mp4 avi; do
    for where in "$two_cores" ""; do
      rows="$scratch/rows-$codec-${where:-all}"
      : >"$rows"
      pin=$where
      header "1080p25 page, ${seconds}s, $codec, on ${where:-all} cores ($runs runs back to back)"
      for ((run = 1; run <= runs; ++run)); do
        : >"$scratch/rows"
        if [ "$codec" = mp4 ]; then
          run_ours ours "$seconds" 25 profile "MP4 (H.264 + AAC)" 1920x1080
          run_ffmpeg ffmpeg mp4 1920x1080 25 "${ffmpeg_x264[@]}"
          run_peer peer mp4 1920x1080 25 "${ssr_x264[@]}"
        else
          run_ours ours "$seconds" 25 profile "AVI (MPEG-4 + MP3)" 1920x1080
          run_ffmpeg ffmpeg avi 1920x1080 25 -c:v mpeg4 -g 12 -b:v 2000000 -c:a libmp3lame
          ssr_mpeg4 2000
          run_peer peer avi 1920x1080 25 "${ssr_mpeg4[@]}"
        fi
        cat "$scratch/rows" >>"$rows"
      done
      medians "$rows" "$codec on ${where:-all} cores" 0.90
    done
  done
  pin="" full=1
}

# 4K25 H.264 on two cores: the MP4 profile at the screen's size.
four_k() {
  use_screen 3840x2160
  show_content page 25
  full=0 pin=$two_cores ours_resolution=Source video_queue=16
  local run rows="$scratch/rows-4k"
  : >"$rows"
  header "3840x2160 (Source) 25 fps H.264 page, ${seconds}s, on $two_cores ($runs runs back to back)"
  for ((run = 1; run <= runs; ++run)); do
    : >"$scratch/rows"
    run_ours ours "$seconds" 25 profile "MP4 (H.264 + AAC)" 3840x2160
    echo "  ours: said repeated=$(field repeated "$ours_out") dropped=$(field dropped "$ours_out"), the file repeats $m_rep_file of $m_frames (target: equal)"
    run_ffmpeg ffmpeg mp4 3840x2160 25 "${ffmpeg_x264[@]}"
    run_peer peer mp4 3840x2160 25 "${ssr_x264[@]}"
    cat "$scratch/rows" >>"$rows"
  done
  medians "$rows" "4K25 H.264 on $two_cores (target: ours >= 24.5 distinct/s, repeats said = in the file)" 1.00
  full=1 pin="" ours_resolution="" video_queue=512
}

# The heavy takes of the corner: AVI and MP4 at 4K, the page moving in a
# 1920x1080 corner of it.
four_k_corner() {
  use_screen 3840x2160
  full=0 ours_resolution=Source video_queue=16 content_area="0 0 1920 1080"
  ssr_mpeg4 8000
  profile "MPEG-4 AVI 8 Mb/s + MP3, 3840x2160 (Source), 25 fps, page in a corner" avi 3840x2160 8000000 25 \
    -c:v mpeg4 -g 12 -b:v 8000000 -c:a libmp3lame -- "${ssr_mpeg4[@]}"
  profile "H.264 veryfast MP4 8 Mb/s + AAC, 3840x2160 (Source), 25 fps, page in a corner" mp4 3840x2160 8000000 25 \
    -c:v libx264 -preset veryfast -g 12 -b:v 8000000 -c:a aac -- "${ssr_x264[@]}"
  full=1 ours_resolution="" video_queue=512 content_area=""
}

long_run() {
  use_screen 1920x1080
  show_content page 25
  full=0
  header "ours only: MPEG-4 AVI 5 Mb/s + MP3, 1920x1080, 25 fps, 600 s"
  run_ours ours 600 25 ours avi 1920x1080 5000000
  echo "memory: $(field rss_1min_kb "$ours_out") kB after the first minute, peak afterwards $(field rss_peak_after_kb "$ours_out") kB"
  full=1
}

case "$which" in
  all) avi; mp4; hd60 ;;
  avi) avi ;;
  mp4) mp4 ;;
  720p60) hd60 ;;
  quality) quality ;;
  cores) cores ;;
  4k) four_k ;;
  4k_corner) four_k_corner ;;
  long) long_run ;;
  *) echo "unknown set-up: $which" >&2; exit 2 ;;
esac
stop_content
echo
echo "machine after: $(uptime | sed 's/.*load/load/')"
[ -n "${BENCH_KEEP:-}" ] && echo "movies kept in $scratch"
