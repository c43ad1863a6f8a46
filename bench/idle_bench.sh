#!/usr/bin/env bash
# The idle program against the screenshot peer (flameshot), in a headless
# desktop of each screen size given: the time from the start of the program
# to its icon docked in the tray (bench/dock_time.c), its resident memory
# (VmRSS) once idle, and again after one capture overlay was opened over the
# whole screen and closed with Escape ("talvane --capture-region",
# "flameshot gui": each handed to the running program). Ours and the peer
# run one after the other in every run. The first start of each on a new
# X server is shown apart: ours is then the server's first GTK client, and
# GTK probes OpenGL once for its visuals (Mesa's software renderer, ~50 MB
# resident, kept; the answer stays on the root window as GDK_VISUALS, which a
# real session's first GTK program has set long before). The medians of the
# runs after it are printed at the end.
# Usage: bench/idle_bench.sh [build-dir] [runs] [WxH ...]
#        (default: build, 5 runs, 1920x1080 3840x2160)
#   IDLE_BENCH_SETTLE: seconds from the docked icon to the idle figure (default 5)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
runs=${2:-5}
sizes=("${@:3}")
[ ${#sizes[@]} -gt 0 ] || sizes=(1920x1080 3840x2160)
settle=${IDLE_BENCH_SETTLE:-5}
for size in "${sizes[@]}"; do
  [[ $size =~ ^[1-9][0-9]*x[1-9][0-9]*$ ]] || { echo "not a screen size: $size" >&2; exit 1; }
done
flock /tmp/lumivex-apt.lock scripts/install-deps --with-bench
cmake --build "$build" -j2 --target talvane dock_time selection_owner >/dev/null

source scripts/headless-desktop.sh
scratch=$(mktemp -d /tmp/lumivex-idle-bench.XXXXXX)
running=""
stop_running() {
  [ -n "$running" ] || return 0
  kill "$running" 2>/dev/null || true
  for ((i = 0; i < 100; i++)); do kill -0 "$running" 2>/dev/null || break; sleep 0.05; done
  kill -KILL "$running" 2>/dev/null || true
  running=""
}
# one_start runs in a shell of its own: the program's id is also in a file,
# for the end of an interrupted bench.
trap '[ -s "$scratch/running" ] && running=$(cat "$scratch/running"); stop_running; stop_desktop; rm -rf "$scratch"' EXIT
echo "machine: $(nproc) cores, $(uptime | sed 's/.*load/load/')"

rss_kb() { sed -n 's/^VmRSS:[[:space:]]*\([0-9]*\).*/\1/p' "/proc/$1/status" 2>/dev/null || echo 0; }
# Mean brightness of the middle of the screen (the overlay dims it).
brightness() {
  import -window root -gravity center -crop 200x200+0+0 -format '%[fx:mean]' info: 2>/dev/null || echo 0
}
wait_brightness() {  # wait_brightness <below|above> <level>: within 10 s
  local i b
  for ((i = 0; i < 100; i++)); do
    b=$(brightness)
    if [ "$1" = below ]; then awk -v b="$b" -v l="$2" 'BEGIN { exit !(b < l) }' && return 0
    else awk -v b="$b" -v l="$2" 'BEGIN { exit !(b > l) }' && return 0; fi
    sleep 0.1
  done
  return 1
}

# A left click on the middle of the program's tray icon.
click_tray_icon() {  # click_tray_icon <class>
  local w
  for w in $(xdotool search --onlyvisible --classname "$1" 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$w")"
    if [ "$WIDTH" -le 32 ] && [ "$HEIGHT" -le 32 ]; then
      xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 1
      return 0
    fi
  done
  return 1
}

# One start: docked time, idle memory, memory after one overlay. Prints
# "<docked_ms> <idle_kb> <after_overlay_kb>". The overlay opens in the
# running program itself: ours through the command line, which hands the
# command over; the peer through a click on its icon ("flameshot gui" would
# capture in a process of its own).
one_start() {  # one_start <class> <folder> <overlay command...|tray> -- <program command...>
  local class=$1 folder=$2 overlay=() out docked bright
  shift 2
  while [ "$1" != -- ]; do overlay+=("$1"); shift; done
  shift
  out=$(cd "$folder" && "$build/bench/dock_time" "$class" "$scratch/$class.log" "$@")
  docked=$(sed -n 's/.*docked_ms=\([^ ]*\).*/\1/p' <<<"$out")
  running=$(sed -n 's/.*pid=\([0-9]*\).*/\1/p' <<<"$out")
  echo "$running" >"$scratch/running"
  sleep "$settle"
  local idle after=-
  idle=$(rss_kb "$running")
  bright=$(brightness)
  # The command may wait for the capture's end: it runs beside the wait for
  # the dimmed screen.
  if [ "${overlay[*]}" = tray ]; then
    click_tray_icon "$class" &
  else
    (cd "$folder" && exec timeout 20 "${overlay[@]}") >>"$scratch/$class.log" 2>&1 &
  fi
  local command=$!
  if wait_brightness below "$(awk -v b="$bright" 'BEGIN { print b * 0.8 }')"; then
    sleep 1
    xdotool key Escape
    if wait_brightness above "$(awk -v b="$bright" 'BEGIN { print b * 0.95 }')"; then
      sleep 3
      after=$(rss_kb "$running")
    fi
  fi
  wait "$command" || true
  stop_running
  : >"$scratch/running"
  echo "$docked $((idle)) $after"
}

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print "-"; else print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
column_median() { awk -v c="$2" '$c != "-" { print $c }' "$1" | median; }

summary=()
for size in "${sizes[@]}"; do
  start_desktop "$build/tests/desktop" "$size" >/dev/null || { echo "no headless desktop" >&2; exit 1; }
  xsetroot -solid '#c0c0c0' # light: the overlays' dimming shows on it
  rm -rf "${scratch:?}/app" "${scratch:?}/home"
  cp -r "$build/bin/." "$scratch/app"
  mkdir -p "$scratch/home/.config/flameshot"
  export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/.config"
  # The peer as it starts on a desktop once its first-start messages were seen.
  printf '[General]\nshowStartupLaunchMessage=false\nshowHelp=false\ncheckForUpdates=false\nshowDesktopNotification=false\n' \
    >"$HOME/.config/flameshot/flameshot.ini"
  : >"$scratch/ours.$size" && : >"$scratch/peer.$size"
  echo
  echo "== screen $size: docked_ms idle_kB after_overlay_kB"
  for ((run = 0; run <= runs; ++run)); do
    ours=$(one_start talvane "$scratch/app" ./talvane --capture-region -- ./talvane)
    peer=$(one_start flameshot "$scratch" tray -- flameshot)
    if [ "$run" = 0 ]; then
      echo "first start: ours $ours, flameshot $peer"
      first_ours=$ours first_peer=$peer
      continue
    fi
    echo "run $run: ours $ours, flameshot $peer"
    echo "$ours" >>"$scratch/ours.$size"
    echo "$peer" >>"$scratch/peer.$size"
  done
  stop_desktop
  for who in ours peer; do
    first=$([ $who = ours ] && echo "$first_ours" || echo "$first_peer")
    summary+=("$(awk -v s="$size" -v w="$([ $who = ours ] && echo ours || echo flameshot)" '
      { printf "%-11s %-24s %10s %11.0f %18s", s, w " (first start)", $1, $2 / 1024, ($3 == "-" ? "-" : sprintf("%.0f", $3 / 1024)) }' <<<"$first")")
    summary+=("$(printf '%-11s %-24s %10s %11s %18s' "$size" "$([ $who = ours ] && echo ours || echo flameshot)" \
      "$(column_median "$scratch/$who.$size" 1)" \
      "$(column_median "$scratch/$who.$size" 2 | awk '{ printf "%.0f", $1 / 1024 }')" \
      "$(column_median "$scratch/$who.$size" 3 | awk '$1 != "-" { printf "%.0f", $1 / 1024; next } { print "-" }')")")
  done
done

echo
echo "==== medians of $runs runs after the first start: start to docked icon, resident memory idle"
echo "     ($settle s after docking) and after one overlay over the whole screen, closed"
printf '%-11s %-24s %10s %11s %18s\n' screen who docked_ms idle_MiB after_overlay_MiB
printf '%s\n' "${summary[@]}"
echo "machine after: $(uptime | sed 's/.*load/load/')"
