#!/usr/bin/env bash
# The Windows program under Wine against ffmpeg.exe's GDI capture, one after
# the other in the same run, on a 1920x1080 Wine desktop with moving content
# (it changes twice per recorded frame): both record the whole screen at
# 1920x1080, 25 fps, H.264 (libx264, preset veryfast) at the same bit rate
# into MP4, without sound (ffmpeg.exe has no sound input under Wine). Prints
# for each: CPU seconds per recorded second, frames, distinct pictures per
# second (mpdecimate), side by side.
#   bench/windows_record_bench.sh <build-windows out-dir> [seconds]
# Env: LUMIVEX_WIN_FFMPEG, the peer (default the dependencies' ffmpeg.exe).
#
# CPU: user+sys of the recorder's own process (Wine runs a Windows program
# as one Linux process; all its threads count) plus the prefix's wineserver
# over the same stretch, read from /proc/<pid>/stat. The X server's share
# (screen reads through XGetImage/XShm) is printed apart, as "X cpu_s/s".
# Ours: from the press of Start to the stop dialog (the program's start-up
# not counted); the peer: its whole run (GNU time), start-up included.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
out=$(realpath "${1:?usage: windows_record_bench.sh <build-windows out-dir> [seconds]}")
seconds=${2:-20}
peer_exe=${LUMIVEX_WIN_FFMPEG:-/var/cache/lumivex-win/mingw64/bin/ffmpeg.exe}
size=1920x1080 fps=25 bitrate=4000000
[ -f "$out/talvane-portable.zip" ] || { echo "no $out/talvane-portable.zip (scripts/build-windows)" >&2; exit 1; }
[ -f "$peer_exe" ] || { echo "no peer $peer_exe" >&2; exit 1; }
# Checked before the run: a build without the device would fail at its end.
if ! grep -q 'GDI API Windows frame grabber' "$peer_exe"; then
  echo "$peer_exe has no gdigrab device" >&2
  exit 1
fi

source scripts/windows/wine-desktop.sh
scratch=$(mktemp -d /tmp/lumivex-winbench.XXXXXX)
mover="" app=""
finish() {
  [ -n "$mover" ] && kill "$mover" 2>/dev/null
  [ -n "$app" ] && kill "$app" 2>/dev/null
  stop_wine_desktop
  rm -rf "$scratch"
}
trap finish EXIT
LUMIVEX_WINE_SCREEN=$size start_wine_desktop || { wine_desktop_logs; exit 1; }
while IFS= read -r line; do export "${line?}"; done <"$LUMIVEX_WINE_ENV"
xserver=${LV_WINE_PIDS[0]}

ticks() {  # ticks <pid>: user+sys clock ticks of the process so far
  awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"
}
hz=$(getconf CLK_TCK)
# The prefix's wineserver (wineserver64 on Debian): the one whose folder is
# named after the prefix's device and inode.
wineserver_pid() {
  local name p
  name="server-$(printf '%x-%x' "$(stat -c %d "$WINEPREFIX")" "$(stat -c %i "$WINEPREFIX")")"
  for p in $(pgrep wineserver); do
    [ "$(basename "$(readlink "/proc/$p/cwd")")" = "$name" ] && { echo "$p"; return 0; }
  done
  echo "no wineserver for $WINEPREFIX" >&2
  return 1
}
# The running Windows program <name>.exe whose current folder lies in the scratch.
windows_pid() {
  local p arg0
  for p in /proc/[0-9]*; do
    { IFS= read -r -d '' arg0 <"$p/cmdline"; } 2>/dev/null || continue
    [[ $arg0 == *[\\/]$1 ]] || continue
    [[ $(readlink "$p/cwd" 2>/dev/null) == "$scratch"/* ]] && { echo "${p#/proc/}"; return 0; }
  done
  return 1
}
wait_until() {  # wait_until <seconds> <command...>
  local i
  for ((i = 0; i < $1 * 10; i++)); do "${@:2}" >/dev/null 2>&1 && return 0; sleep 0.1; done
  echo "timed out: ${*:2}" >&2
  return 1
}
window_titled() { xdotool search --onlyvisible --name "^$1\$" | head -n1 | grep .; }

frames() { ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 "$1"; }
distinct() {
  ffmpeg -nostats -i "$1" -map 0:v:0 -vf mpdecimate -f null - 2>&1 |
    awk -F'frame=' '/frame=/ { split($2, a, " "); n = a[1] } END { print n + 0 }'
}

gcc -O2 -o "$scratch/moving_content" bench/moving_content.c -lX11
"$scratch/moving_content" $((500 / fps)) &
mover=$!

# ---- ours ----
mkdir -p "$scratch/ours"
(cd "$scratch/ours" && cmake -E tar xf "$out/talvane-portable.zip")
base="$scratch/ours/Lumivex Screen Recorder"
# The default movie folder: Wine links the prefix's Videos to the desktop's.
movies="$HOME/Videos/Lumivex Screen Recorder"
cat >"$base/config.plist" <<PLIST
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>Preferences</key><dict>
<key>ProfileName</key><string>MP4 (H.264 + AAC)</string>
<key>ProfileExtension</key><string>mp4</string>
<key>Resolution</key><string>$size</string>
<key>Framerate</key><string>$fps</string>
<key>Bitrate</key><string>$bitrate</string>
<key>AudioOutput</key><integer>0</integer>
<key>MouseOutput</key><integer>1</integer>
</dict></dict></plist>
PLIST
(cd "$base" && exec wine ./talvane.exe) >"$scratch/ours.log" 2>&1 &
app=$!
send() { (cd "$base" && exec wine ./talvane.exe "$1") >"$scratch/command.log" 2>&1; }
wait_until 60 windows_pid talvane.exe
sleep 3   # the start-up pass
send --record-screen
wait_until 20 window_titled "Record Screen"
dialog=$(window_titled "Record Screen")
pid=$(windows_pid talvane.exe)
server=$(wineserver_pid)
xdotool windowfocus "$dialog"
sleep 0.3
read -r p0 s0 x0 t0 <<<"$(ticks "$pid") $(ticks "$server") $(ticks "$xserver") $(date +%s.%N)"
xdotool key Return
sleep "$seconds"
send --stop
wait_until 30 window_titled "Stop Record"
read -r p1 s1 x1 t1 <<<"$(ticks "$pid") $(ticks "$server") $(ticks "$xserver") $(date +%s.%N)"
xdotool windowfocus "$(window_titled "Stop Record")"
sleep 0.3
xdotool key Return
send --quit
wait "$app" || true
app=""
ours_movie=$(find "$movies" -name 'Movie *.mp4' | head -n1)
[ -n "$ours_movie" ] || { echo "ours wrote no movie: $(ls "$movies")" >&2; tail "$scratch/ours.log" >&2; exit 1; }
ours_cpu=$(( (p1 - p0) + (s1 - s0) ))
ours_x=$(( x1 - x0 ))
ours_wall=$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')

# ---- ffmpeg.exe, gdigrab ----
mkdir -p "$scratch/peer"
cp "$peer_exe" "$scratch/peer/ffmpeg.exe"
# A peer linked against the toolchain's thread library needs it beside it.
if x86_64-w64-mingw32-objdump -p "$peer_exe" | grep -q 'DLL Name: libwinpthread-1.dll'; then
  cp /usr/x86_64-w64-mingw32/lib/libwinpthread-1.dll "$scratch/peer/"
fi
server=$(wineserver_pid)
read -r s0 x0 <<<"$(ticks "$server") $(ticks "$xserver")"
(cd "$scratch/peer" && exec /usr/bin/time -f '%U %S' -o "$scratch/peer.time" wine ./ffmpeg.exe -nostdin \
  -v error -y -f gdigrab -framerate "$fps" -i desktop -t "$seconds" -c:v libx264 -preset veryfast \
  -b:v "$bitrate" -pix_fmt yuv420p -r "$fps" peer.mp4) >"$scratch/peer.log" 2>&1 ||
  { echo "ffmpeg.exe failed:" >&2; tail "$scratch/peer.log" >&2; exit 1; }
read -r s1 x1 <<<"$(ticks "$server") $(ticks "$xserver")"
peer_movie="$scratch/peer/peer.mp4"
peer_cpu=$(awk -v t="$(cat "$scratch/peer.time" | tail -n1)" -v s=$((s1 - s0)) -v hz="$hz" \
  'BEGIN { split(t, a, " "); printf "%d", (a[1] + a[2]) * hz + s }')
peer_x=$(( x1 - x0 ))

# ---- side by side ----
echo
echo "== ${seconds} s of the whole ${size} screen, ${fps} fps, H.264 veryfast ${bitrate} b/s, MP4, no sound =="
printf '%-7s %8s %10s %7s %9s %11s\n' who cpu_s/s X_cpu_s/s frames movie_s distinct/s
row() {  # row <who> <movie> <cpu ticks> <X ticks>
  local n d t
  n=$(frames "$2"); d=$(distinct "$2")
  t=$(awk -v n="$n" -v r="$fps" 'BEGIN { printf "%.2f", n / r }')
  awk -v who="$1" -v c="$3" -v x="$4" -v hz="$hz" -v n="$n" -v t="$t" -v d="$d" \
    'BEGIN { printf "%-7s %8.3f %10.3f %7d %9.2f %11.1f\n", who, c / hz / t, x / hz / t, n, t, d / t }'
}
row ours "$ours_movie" "$ours_cpu" "$ours_x"
row ffmpeg "$peer_movie" "$peer_cpu" "$peer_x"
echo "ours: take of ${ours_wall} s from Start to the stop dialog; $(grep -ho 'Video encoder.*' "$scratch/ours.log" | tail -1 || true)"
echo "load average during the run: $(cut -d' ' -f1-3 /proc/loadavg)"
