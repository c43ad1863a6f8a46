#!/usr/bin/env bash
# The portable zip: one folder holding talvane.exe with exactly the
# delivered Themes and Profiles beside it; unpacked anywhere (here a folder
# whose name has spaces and non-ASCII letters) the program starts from it
# and docks its icon.
source "$(dirname "$0")/lib.sh"
make_workdir

dest="$WORK/Über Programme"
mkdir -p "$dest"
(cd "$dest" && cmake -E tar xf "$PORTABLE_ZIP") || fail "cannot unpack $PORTABLE_ZIP"
base="$dest/$PRODUCT"
[ "$(ls -A "$dest")" = "$PRODUCT" ] || fail "the zip holds more than the folder '$PRODUCT': $(ls -A "$dest")"
[ "$(cd "$base" && ls -A | LC_ALL=C sort | tr '\n' ' ')" = "Profiles Themes talvane.exe " ] ||
  fail "the portable folder holds: $(ls -A "$base")"
for d in Themes Profiles; do
  diff -r "$LUMIVEX_SOURCE_DIR/data/$d" "$base/$d" >&2 || fail "the zip's $d differ from data/$d"
done

start_program "$base"
wait_tray_icon
stop_program
note "ok"
