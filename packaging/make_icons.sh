#!/bin/bash
# Renders the desktop icon, at the hicolor theme's usual sizes, from the
# about-box logo's drawing (data/tools/icons/logo128.mvg, drawn on a 128-pixel
# grid), the way data/tools/make_theme.sh renders the theme: drawn at four
# times the size and boxed down. Needs ImageMagick's convert; the PNGs are
# committed, so builds do not need it.
#
# Usage: make_icons.sh [output folder]   (default: icons/ beside this script)
set -eu

here=$(cd "$(dirname "$0")" && pwd)
out=${1:-$here/icons}
drawing=$(cat "$here/../data/tools/icons/logo128.mvg")
for size in 16 22 24 32 48 64 128 256; do
  big=$((size * 4))
  mkdir -p "$out/${size}x${size}"
  # The drawing is passed inline: Debian's ImageMagick policy refuses "-draw @file".
  convert -size "${big}x${big}" xc:none -draw "scale $(echo "scale=6; $big / 128" | bc),$(echo "scale=6; $big / 128" | bc)
$drawing" -filter box -resize "${size}x${size}" \
    -strip -define png:exclude-chunks=date,time "PNG32:$out/${size}x${size}/org.example.lumivex.ScreenRecorder.png"
done
# The Windows program's icon, from the same pictures.
convert $(for size in 16 24 32 48 64 256; do echo "$out/${size}x${size}/org.example.lumivex.ScreenRecorder.png"; done) \
  "$here/../app/windows/talvane.ico"
echo "icons written to $out and app/windows/talvane.ico"
