#!/usr/bin/env bash
# Movie folders whose names are not ASCII record like any other, although
# the toolkit runs in the "C" locale: a folder typed into the preferences
# ("Vidéos"), and the default one under a localised XDG videos folder
# ("Видео" from user-dirs.dirs). The folder is made when missing.
source "$(dirname "$0")/lib.sh"
make_workdir
export LANG=C.UTF-8

record_once() {
  start_app
  wait_tray_icon
  record_screen_via_menu
  sleep 2
  stop_recording_and_wait
  finish_stop_dialog
  quit_via_menu
  wait_app_exit 15 || fail "the program did not end after Quit"
}

# A typed folder, not there yet.
typed="$HOME/Vidéos/Écran"
write_preferences MoviePath "$(bin_text "$typed")"
record_once
movie=$(find "$typed" -maxdepth 1 -type f -name 'Movie *.mp4' | head -1)
[ -n "$movie" ] || { ls -laR "$HOME" >&2; fail "nothing was recorded into $typed"; }
assert_playable "$movie"
note "typed folder: $movie"

# The localised default folder.
rm -f "$WORK/config.plist"
mkdir -p "$XDG_CONFIG_HOME" "$HOME/Видео"
echo 'XDG_VIDEOS_DIR="$HOME/Видео"' > "$XDG_CONFIG_HOME/user-dirs.dirs"
record_once
movie=$(find "$HOME/Видео/Lumivex Screen Recorder" -maxdepth 1 -type f -name 'Movie *.mp4' | head -1)
[ -n "$movie" ] || { ls -laR "$HOME" >&2; fail "nothing was recorded into the localised videos folder"; }
assert_playable "$movie"
note "localised folder: $movie"
note "ok"
