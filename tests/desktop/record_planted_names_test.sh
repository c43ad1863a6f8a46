#!/usr/bin/env bash
# Names planted in the movie folder before Start, for every second of the
# next two minutes: a link leading out of the folder (to nothing) at the
# movie's name "Movie <stamp>.avi" and a FIFO at the next one, "Movie <stamp>
# (2).avi". The recording starts and stops as always (nothing waits for a
# FIFO's reader: the tray answers), its movie is made in the folder under the
# next free name, "Movie <stamp> (3).avi", nothing is made where a link
# leads, and what was planted stays as it was.
source "$(dirname "$0")/lib.sh"
make_workdir

outside="$WORK/outside"
mkdir -p "$outside" "$MOVIE_DIR"
now=$(date +%s)
for ((s = now; s < now + 120; ++s)); do
  stamp=$(date -d "@$s" '+%Y%m%d %H%M%S')
  ln -s "$outside/Movie $stamp.avi" "$MOVIE_DIR/Movie $stamp.avi"
  mkfifo "$MOVIE_DIR/Movie $stamp (2).avi"
done

start_app
wait_tray_icon
record_screen_via_menu
sleep 3
stop_recording_and_wait "$START_DIALOG"
finish_stop_dialog

movie=$(the_movie)
note "movie: $(basename "$movie")"
case "$(basename "$movie")" in
  Movie\ [0-9]*\ [0-9]*\ \(3\).avi) ;;
  *) fail "the movie is not under the next free name: $(basename "$movie")" ;;
esac
assert_playable "$movie"
[ -z "$(ls -A "$outside")" ] || fail "a file was made where a planted link leads: $(ls "$outside")"
[ "$(find "$MOVIE_DIR" -maxdepth 1 -type l | wc -l)" -eq 120 ] || fail "a planted link was changed"
[ "$(find "$MOVIE_DIR" -maxdepth 1 -type p | wc -l)" -eq 120 ] || fail "a planted FIFO was changed"

quit_via_menu
wait_app_exit 15 || fail "the program did not end after Quit"
note "ok"
