#!/usr/bin/env bash
# The installed program, started from a folder of no importance: installed
# into a fresh prefix with cmake --install and run with an empty working
# folder and a private HOME, it finds its theme and profiles in
# <prefix>/share/lumivex (tray icon, snapshot toolbar, recording profile),
# takes a region snapshot and a short recording, and keeps config.plist in
# $XDG_CONFIG_HOME/lumivex with mode 0600; it writes nothing into the working
# folder or the prefix. (The portable output folder keeping config.plist
# beside the program is tray_test's last check.)
source "$(dirname "$0")/lib.sh"

WORK=$(mktemp -d /tmp/lumivex-test.XXXXXX)
trap cleanup EXIT
PREFIX="$WORK/prefix"
RUN_FROM="$WORK/started-here"
export HOME="$WORK/home"
export XDG_CONFIG_HOME="$HOME/.config"
mkdir -p "$RUN_FROM" "$HOME/Videos" "$HOME/Pictures"
MOVIE_DIR="$HOME/Videos/Lumivex Screen Recorder"
SNAPS="$HOME/Pictures/Lumivex Screen Recorder"

cmake --install "$LUMIVEX_BUILD_DIR" --prefix "$PREFIX" >"$WORK/install.log" 2>&1 ||
  { cat "$WORK/install.log"; fail "cmake --install failed"; }
for f in bin/talvane share/lumivex/Themes/default/theme.cfg share/lumivex/Profiles/profiles.cfg \
  share/applications/org.example.lumivex.ScreenRecorder.desktop \
  share/metainfo/org.example.lumivex.ScreenRecorder.metainfo.xml \
  share/icons/hicolor/48x48/apps/org.example.lumivex.ScreenRecorder.png share/man/man1/talvane.1.gz; do
  [ -f "$PREFIX/$f" ] || fail "the installation has no $f"
done
prefix_state() { find "$PREFIX" -printf '%p %s %T@ %m\n' | sort; }
prefix_state >"$WORK/prefix.before"

(cd "$RUN_FROM" && exec "$PREFIX/bin/talvane") >"$WORK/app.log" 2>&1 &
APP_PID=$!
wait_tray_icon
sleep 1.5   # the start-up pass has closed

note "region snapshot"
open_tray_menu 1
choose_menu_item "$(menu_row "Capture Region")"
sleep 0.8
drag 300 200 500 350
xdotool key ctrl+s
wait_for 5 sh -c "find '$SNAPS' -maxdepth 1 -name 'Snapshot - *.bmp' | grep -q ." ||
  fail "Ctrl+S saved no snapshot"
[ "$(identify -format '%wx%h' "$(find "$SNAPS" -maxdepth 1 -name 'Snapshot - *.bmp')")" = 200x150 ] ||
  fail "the snapshot is not 200x150"

note "short recording"
record_screen_via_menu
wait_for 10 sh -c "ls '$MOVIE_DIR' 2>/dev/null | grep -q '^Movie '" || fail "Start did not begin a recording"
sleep 2
stop_recording_and_wait "$START_DIALOG"
finish_stop_dialog
quit_via_menu
wait_app_exit 15 || fail "the program did not end after Quit"
[ "$APP_STATUS" -eq 0 ] || fail "exit status $APP_STATUS"
assert_playable "$(the_movie)"

CONFIG="$XDG_CONFIG_HOME/lumivex/config.plist"
[ -f "$CONFIG" ] || fail "config.plist is not in \$XDG_CONFIG_HOME/lumivex: $(find "$WORK" -name config.plist)"
[ "$(stat -c %a "$CONFIG")" = 600 ] || fail "config.plist has mode $(stat -c %a "$CONFIG"), not 600"
grep -q '<key>Preferences</key>' "$CONFIG" || fail "config.plist holds no preferences"
[ -z "$(ls -A "$RUN_FROM")" ] || fail "files were written into the working folder: $(ls -A "$RUN_FROM")"
prefix_state >"$WORK/prefix.after"
diff "$WORK/prefix.before" "$WORK/prefix.after" >&2 || fail "the prefix changed while the program ran"
note "ok"
