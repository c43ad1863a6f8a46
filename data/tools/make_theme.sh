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

# render NAME SIZE FACTOR [BACKGROUND-DRAWING]
render() {
  local name=$1 size=$2 factor=$3 background=${4:-}
  local big=$((size * factor))
  local drawing
  # The drawing is passed inline: Debian's ImageMagick policy refuses "-draw @file".
  drawing="scale $factor,$factor
${background:+$(cat "$icons/$background.mvg")
}$(cat "$icons/$name.mvg")"
  convert -size "${big}x${big}" xc:none -draw "$drawing" \
    -filter box -resize "${size}x${size}" \
    -strip -define png:exclude-chunks=date,time "PNG32:$out/$name.png"
}

render StatusItem 22 8
render StatusItemLight 22 8
render logo128 128 4
for tool in line rectangle circle arrow text highlighter pen pixelate steps clear painter copy copytext save close; do
  render "$tool" 25 8 tile
done
echo "pictures written to $out"
