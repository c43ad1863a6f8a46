#!/bin/bash
# Encodes one second of test picture and tone through every profile of
# profiles.cfg with the ffmpeg command line, which picks the same default codecs
# for an extension as the recorder does. Video runs cover the extremes of size,
# frame rate and bit rate; audio runs cover every offered sample rate, bit rate
# and channel count. A run fails when ffmpeg refuses it or the file it wrote
# does not hold what was asked for.
#
# Usage: check_profiles.sh [profiles.cfg]   (needs ffmpeg, ffprobe and python3)
set -u

here=$(cd "$(dirname "$0")" && pwd)
profiles=${1:-$here/../Profiles/profiles.cfg}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for tool in ffmpeg ffprobe python3; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 2; }
done

# One line per profile of "Common Video", fields separated by "|":
# extension, then for s r b ar ab ac: the options (space separated) and the default.
list_profiles() {
  python3 - "$1" <<'PY'
import sys
import xml.etree.ElementTree as ET

def entries(d):
    kids = list(d)
    return {kids[i].text: kids[i + 1] for i in range(0, len(kids) - 1, 2) if kids[i].tag == "key"}

root = ET.parse(sys.argv[1]).getroot()
top = entries(root[0] if root.tag == "plist" else root)
for prof in entries(top["Common Video"]).values():
    p = entries(prof)
    main, groups = entries(p["Main"]), entries(p["Parameter"])
    fields = [main["extension"].text]
    for group, key in (("Video", "s"), ("Video", "r"), ("Video", "b"),
                       ("Audio", "ar"), ("Audio", "ab"), ("Audio", "ac")):
        par = entries(entries(groups[group])[key])
        opts = par.get("options")
        fields.append(" ".join(o.text for o in opts) if opts is not None else "")
        fields.append(par["default"].text)
    print("|".join(fields))
PY
}

# "Source" records at the size of what is recorded: a whole screen (up to a
# 4K one here) or a dragged region of any size, which the recorder makes even
# for codecs that take even sizes only (every one here but GIF's).
SOURCE_SCREEN=3840x2160
source_region() { if [ "$1" = gif ]; then echo 853x479; else echo 852x478; fi; }

# Smallest and largest of a list of "WxH" words, by area; plain numbers are
# passed as "Nx1" so that the same comparison orders them.
extremes() {
  local best_lo="" best_hi="" lo hi v n
  for v in "$@"; do
    n=$(( ${v%x*} * ${v#*x} ))
    if [ -z "$best_lo" ] || [ "$n" -lt "$lo" ]; then best_lo=$v; lo=$n; fi
    if [ -z "$best_hi" ] || [ "$n" -gt "$hi" ]; then best_hi=$v; hi=$n; fi
  done
  if [ "$best_lo" = "$best_hi" ]; then echo "$best_lo"; else echo "$best_lo $best_hi"; fi
}

runs=0
failures=0

# encode EXT SIZE RATE BITRATE AR AB AC
encode() {
  local ext=$1 size=$2 rate=$3 vb=$4 ar=$5 ab=$6 ac=$7
  local out="$work/out.$ext" label args got want
  label=$(printf '%-5s s=%-9s r=%-2s b=%-7s ar=%-5s ab=%-6s ac=%s' "$ext" "$size" "$rate" "$vb" "$ar" "$ab" "$ac")
  args=(-hide_banner -nostdin -loglevel error -y
        -f lavfi -i "testsrc=size=$size:rate=$rate"
        -f lavfi -i "sine=frequency=440:sample_rate=$ar"
        -b:v "$vb" -t 1)
  if [ "$ext" = gif ]; then
    args+=(-an)   # GIF has no audio stream and a palette picture format
  else
    args+=(-pix_fmt yuv420p -ar "$ar" -ac "$ac" -b:a "$ab")
  fi
  runs=$((runs + 1))
  rm -f "$out"
  if ! ffmpeg "${args[@]}" "$out" 2>"$work/err"; then
    failures=$((failures + 1))
    echo "FAIL $label: $(tr '\n' ' ' <"$work/err" | cut -c1-200)"
    return
  fi
  want="${size/x/ }"
  got=$(ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=p=0:s=x "$out" | tr x ' ')
  if [ "$ext" != gif ]; then
    want="$want $ar $ac"
    got="$got $(ffprobe -v error -select_streams a:0 -show_entries stream=sample_rate,channels -of csv=p=0:s=x "$out" | tr x ' ')"
  fi
  if [ "$got" != "$want" ]; then
    failures=$((failures + 1))
    echo "FAIL $label: file holds '$got', wanted '$want'"
    return
  fi
  echo "ok   $label  $(ffprobe -v error -show_entries stream=codec_name -of csv=p=0 "$out" | paste -sd+ -)  $(( $(stat -c %s "$out") * 8 / 1000 )) kbit"
}

while IFS='|' read -r ext s_opts s_def r_opts r_def b_opts b_def ar_opts ar_def ab_opts ab_def ac_opts ac_def; do
  [ -n "$ext" ] || continue
  echo "== $ext"
  region=""
  case " $s_opts $s_def " in *" Source "*) region=$(source_region "$ext") ;; esac
  s_opts=$(sed "s/\bSource\b/$SOURCE_SCREEN/g" <<<"$s_opts")
  # shellcheck disable=SC2086  # option lists are space separated on purpose
  sizes=$(extremes $s_opts) rates=$(extremes ${r_opts// /x1 }x1) bitrates=$(extremes ${b_opts// /x1 }x1)
  for size in $sizes; do
    for rate in $rates; do
      for vb in $bitrates; do
        encode "$ext" "$size" "${rate%x1}" "${vb%x1}" "$ar_def" "$ab_def" "$ac_def"
      done
    done
  done
  [ -n "$region" ] && encode "$ext" "$region" "$r_def" "$b_def" "$ar_def" "$ab_def" "$ac_def"
  [ "$ext" = gif ] && continue
  small=${sizes%% *}
  for ar in ${ar_opts:-$ar_def}; do
    for ab in ${ab_opts:-$ab_def}; do
      for ac in ${ac_opts:-$ac_def}; do
        encode "$ext" "$small" "$r_def" "$b_def" "$ar" "$ab" "$ac"
      done
    done
  done
done < <(list_profiles "$profiles")

echo "$runs runs, $failures failed"
[ "$failures" -eq 0 ]
