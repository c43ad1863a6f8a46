#!/usr/bin/env bash
# The portable zip: one folder holding talvane.exe with exactly the
# delivered Themes and Profiles beside it, the program's licence
# (COPYING.txt) and the licences of the libraries inside it (Licences/, with
# NOTICE.txt naming each one's version and Debian source); unpacked anywhere (here a folder
# whose name has spaces and non-ASCII letters) the program starts from it
# and docks its icon.
source "$(dirname "$0")/lib.sh"
make_workdir

dest="$WORK/Über Programme"
mkdir -p "$dest"
(cd "$dest" && cmake -E tar xf "$PORTABLE_ZIP") || fail "cannot unpack $PORTABLE_ZIP"
base="$dest/$PRODUCT"
[ "$(ls -A "$dest")" = "$PRODUCT" ] || fail "the zip holds more than the folder '$PRODUCT': $(ls -A "$dest")"
[ "$(cd "$base" && ls -A | LC_ALL=C sort | tr '\n' ' ')" = "COPYING.txt Licences Profiles Themes talvane.exe tessdata " ] ||
  fail "the portable folder holds: $(ls -A "$base")"
cmp -s "$base/COPYING.txt" "$LUMIVEX_SOURCE_DIR/COPYING" || fail "COPYING.txt is not the program's licence"
libraries="FFmpeg LAME Leptonica NOTICE.txt Ogg Opus PortAudio Tesseract Theora Vorbis expat libpng libvpx libwebp libyuv tessdata wxWidgets x264 zbar zlib "
[ "$(cd "$base/Licences" && ls -A | LC_ALL=C sort | tr '\n' ' ')" = "$libraries" ] ||
  fail "Licences/ holds: $(ls -A "$base/Licences")"
for lib in $libraries; do
  [ "$lib" = NOTICE.txt ] && continue
  [ -n "$(ls -A "$base/Licences/$lib")" ] || fail "no licence text for $lib"
  grep -q "^$lib  *[0-9][^ ]*  *[a-z0-9.+-]* [0-9]" "$base/Licences/NOTICE.txt" ||
    fail "NOTICE.txt names no version and Debian source for $lib"
done
cmp -s "$base/tessdata/eng.traineddata" /usr/share/tesseract-ocr/5/tessdata/eng.traineddata ||
  fail "tessdata/eng.traineddata is not Debian's English model"
for d in Themes Profiles; do
  diff -r "$LUMIVEX_SOURCE_DIR/data/$d" "$base/$d" >&2 || fail "the zip's $d differ from data/$d"
done

start_program "$base"
wait_tray_icon
stop_program
note "ok"
