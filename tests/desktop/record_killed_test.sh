#!/usr/bin/env bash
# A recording cut short keeps its movie, in every delivered container:
# - SIGKILL at about 6 s (nothing of the program runs afterwards): the file
#   decodes up to at most about 2 s before the kill, and it ends on a whole
#   packet: a strict decoder (one that stops at the first damaged frame)
#   reads it to its end without an error;
# - SIGTERM at about 6 s: the program finishes the movie as at a stop (it
#   decodes cleanly to the end) and exits.
source "$(dirname "$0")/lib.sh"
make_workdir

# Seconds of decoded video: from the first to the last decoded picture, plus
# one frame. A file that cannot be opened keeps 0 s.
kept_seconds() {
  ffprobe -v quiet -select_streams v:0 -show_entries frame=best_effort_timestamp_time \
      -of csv=p=0 "$1" 2>/dev/null |
    awk -F, '$1 != "" && $1 != "N/A" { t = $1 + 0; if (n++ == 0 || t < lo) lo = t; if (t > hi) hi = t }
             END { if (n) printf "%.2f", hi - lo + 0.04; else print 0 }'
}

# Decodes the whole movie as a strict player does: the first damaged frame
# or broken packet is an error. Prints the first errors; false on any.
strict_decode_errors() {
  local errors
  errors=$(ffmpeg -nostdin -v error -xerror -i "$1" -f null - 2>&1)
  local status=$?
  [ "$status" -eq 0 ] && [ -z "$errors" ] && return 0
  echo "$errors" | head -2 | tr '\n' ' '
  return 1
}

# The start dialog records with the profile named in "ProfileName" (the
# extension follows from it), so the first delivered profile of the
# extension is named.
use_profile() {
  local name
  name=$(python3 - "$WORK/Profiles/profiles.cfg" "$1" <<'PY'
import plistlib, sys
profiles = plistlib.load(open(sys.argv[1], "rb"))
for group in profiles.values():
    for key in sorted(group):
        main = group[key]["Main"]
        if main["extension"] == sys.argv[2]:
            print(main["name"]); sys.exit(0)
sys.exit(1)
PY
  ) || fail "no delivered profile records .$1"
  # At 640x480, as the takes always were here: what is kept on a kill, not
  # how fast a container's encoder is at the screen's size, is what counts.
  write_preferences ProfileName "$name" ProfileExtension "$1" Resolution 640x480
}

movies="$HOME/Videos/Lumivex Screen Recorder"
table="container signal elapsed kept strict"
failures=()
for ext in avi mp4 mkv webm flv mpg ogv gif; do
  for signal in KILL TERM; do
    rm -rf "$movies"
    use_profile "$ext"
    start_app
    wait_tray_icon
    record_screen_via_menu
    started=$(date +%s.%N)
    sleep 6
    killed=$(date +%s.%N)
    kill -"$signal" "$APP_PID"
    wait_app_exit 15 || fail "$ext: the program did not end after SIG$signal"
    movie=$(the_movie)
    [ "${movie##*.}" = "$ext" ] || fail "$ext: the movie was written as ${movie##*/}"
    elapsed=$(awk -v a="$started" -v b="$killed" 'BEGIN { printf "%.2f", b - a }')
    kept=$(kept_seconds "$movie")
    strict=yes
    damage=$(strict_decode_errors "$movie") || strict=no
    table+=$'\n'"$ext $signal $elapsed $kept $strict"
    if [ "$signal" = KILL ]; then
      awk -v k="$kept" -v e="$elapsed" 'BEGIN { exit !(k >= e - 2.5) }' ||
        failures+=("$ext: ${kept}s kept of ${elapsed}s after SIGKILL")
      [ "$strict" = yes ] || failures+=("$ext: a strict decoder stops in the killed movie: $damage")
    else
      [ "$APP_STATUS" -eq 0 ] || failures+=("$ext: exit status $APP_STATUS after SIGTERM")
      [ "$strict" = yes ] || failures+=("$ext: the movie was not finished after SIGTERM: $damage")
      awk -v k="$kept" -v e="$elapsed" 'BEGIN { exit !(k >= e - 1.0) }' ||
        failures+=("$ext: ${kept}s kept of ${elapsed}s after SIGTERM")
    fi
  done
done
column -t <<<"$table"
[ ${#failures[@]} -eq 0 ] || fail "$(printf '%s; ' "${failures[@]}")"
note "ok"
