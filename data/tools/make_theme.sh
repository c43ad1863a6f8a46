#!/bin/bash
# Renders the "default" theme's pictures from the MVG drawings in icons/.
# Drawings use the picture's own pixel grid; they are drawn at a multiple of the
# size and boxed down, which gives clean anti-aliased edges at tray sizes.
# Needs ImageMagick's convert. The PNGs are committed, so builds do not need it.
#
# Usage: make_theme.sh [output folder]   (default: ../Themes/default)
set -eu

here=$(cd "$(dirname "$0")" && pwd)
out=${1:-$here/../Themes/default}
icons=$here/icons
mkdir -p "$out"

# render NAME SIZE FACTOR [BACKGROUND-DRAWING [OUTPUT-SIZE [OUTPUT-FILE]]]: the
# drawing made on a SIZE grid, as a picture of OUTPUT-SIZE (default SIZE).
render() {
  local name=$1 size=$2 factor=$3 background=${4:-} outsize=${5:-$2} file=${6:-$out/$1.png}
  local big=$((outsize * factor))
  local drawing scale
  scale=$(awk -v f="$factor" -v o="$outsize" -v s="$size" 'BEGIN { printf "%.6g", f * o / s }')
  # The drawing is passed inline: Debian's ImageMagick policy refuses "-draw @file".
  drawing="scale $scale,$scale
${background:+$(cat "$icons/$background.mvg")
}$(cat "$icons/$name.mvg")"
  convert -size "${big}x${big}" xc:none -draw "$drawing" \
    -filter box -resize "${outsize}x${outsize}" \
    -strip -define png:exclude-chunks=date,time "PNG32:$file"
}

render StatusItem 22 8
render StatusItemLight 22 8
render logo128 128 4
# The toolbar's pictures, and for scaled screens (150 %, 200 %) the same at
# 1.5 and 2 times their size, as the toolkit's bitmap bundles look for them.
for tool in line rectangle circle arrow text highlighter pen pixelate steps clear painter copy copytext save close; do
  render "$tool" 25 8 tile
  render "$tool" 25 8 tile 38 "$out/${tool}_1_5x.png"
  render "$tool" 25 8 tile 50 "$out/${tool}_2x.png"
done
# The tray icon for Windows: one .ico with every size the notification area
# asks for at 100 % to 200 % (16 to 32 pixels) and beyond.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for icon in StatusItem StatusItemLight; do
  sizes=()
  for px in 16 20 24 32 40 48; do
    render "$icon" 22 8 "" "$px" "$scratch/$icon-$px.png"
    sizes+=("$scratch/$icon-$px.png")
  done
  convert "${sizes[@]}" "$out/$icon.ico"
done
echo "pictures written to $out"
