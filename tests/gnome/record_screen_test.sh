#!/usr/bin/env bash
# Record Screen on GNOME: Start hands the choice of screen to GNOME's
# "Screen Share" dialog (xdg-desktop-portal-gnome). While that dialog waits
# for the user, the program stays responsive: its tray menu answers at once
# and the shell judges none of its windows "not responding". Answered, about
# 4 s with moving content and a spoken phrase give a movie with one video and
# one audio stream, sound that is not silent, and frames from the very first
# on that show the screen's content (not a dimmed, unresponsive dialog).
source "$(dirname "$0")/lib.sh"
make_workdir
make_speech
start_content
start_app
wait_tray_item

tray_click "Record Screen"
press_start "Record Screen"
wait_share_dialog 10
# Kept open for 10 s, as by a user who reads it, checking the program
# meanwhile.
opened=$SECONDS
slowest=0
while ((SECONDS - opened < 10)); do
  sleep 1.5
  took=$(menu_seconds)
  note "tray menu fetched in $took s while GNOME's dialog is open"
  if [ "$took" = "over 4" ] || ! awk -v t="$took" 'BEGIN { exit !(t <= 2) }'; then
    slowest=$took
  fi
done
[ "$slowest" = 0 ] || problem "the tray menu did not answer within 2 s while GNOME's dialog was open (took $slowest s)"
not_responding && problem "GNOME Shell judged a window of the program not responding while its dialog was open"
share_dialog >/dev/null || fail "GNOME's \"Screen Share\" dialog closed by itself"

answer_share_dialog
started=$(date +%s.%N)
start_speech 3
wait_for 5 no_app_window || problem "the start dialog stayed open after the screen was chosen"
sleep 4
stop_recording
stop_speech
note "recorded for about $(awk -v a="$started" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }')s"

movie=$(the_movie)
note "movie: $movie"
[ "$(stream_count "$movie" v)" -eq 1 ] || fail "no video stream"
[ "$(stream_count "$movie" a)" -eq 1 ] || fail "no audio stream"
assert_playable "$movie"
rms=$(audio_rms_db "$movie")
note "video $(video_seconds "$movie")s, audio $(audio_seconds "$movie")s, RMS $rms dB"
awk -v r="$rms" 'BEGIN { exit !(r != "-inf" && r > -45) }' || problem "the sound is silent (RMS $rms dB)"
for at in 0.1 0.5 2; do assert_content_frame "$movie" "$at"; done
check_problems

quit_via_menu || fail "the program did not end after Quit"
note "ok"
