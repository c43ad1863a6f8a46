#!/usr/bin/env bash
# A take on Wayland with "Start after", "Stop after" and the desktop's sound:
# it begins about 2 s after Start (the countdown), stops by itself after its
# set 4 s with the stop dialog, and keeps what the speakers played.
source "$(dirname "$0")/lib.sh"
make_workdir
make_speech
cat >"$WORK/config.plist" <<'PLIST'
<?xml version="1.0" encoding="utf-8"?>
<plist version="1.0">
  <dict>
    <key>Preferences</key>
    <dict>
      <key>StartDelay</key>
      <string>2</string>
      <key>StopAfter</key>
      <string>00:00:04</string>
      <key>AudioSource</key>
      <string>Desktop</string>
    </dict>
  </dict>
</plist>
PLIST
chown "$SESSION_USER:" "$WORK/config.plist"
start_content "$SCREEN_W" "$SCREEN_H"
start_watcher
start_app
wait_tray_item

movie_started() { ls "$MOVIE_DIR" 2>/dev/null | grep -q '^Movie '; }
start_speech 4
record_screen_via_menu
pressed=$(date +%s.%N)
wait_for 8 movie_started || fail "the take did not begin after the countdown"
began=$(date +%s.%N)
delay=$(awk -v a="$pressed" -v b="$began" 'BEGIN { printf "%.2f", b - a }')
note "the take began ${delay}s after Start"
awk -v d="$delay" 'BEGIN { exit !(d >= 1.6 && d <= 3.5) }' || fail "the take began ${delay}s after Start, not about 2 s"
wait_app_dialog 12 300 || fail "the take did not stop by itself: no stop dialog"
stop_speech
keys -k Escape
sleep 1

movie=$(the_movie)
assert_playable "$movie"
v=$(video_seconds "$movie")
rms=$(audio_rms_db "$movie")
note "set length 4 s: video ${v}s, desktop sound RMS ${rms} dB"
near "$v" 4 0.2 || fail "a take set to 4 s lasts ${v}s"
awk -v r="$rms" 'BEGIN { exit !(r != "-inf" && r > -45) }' || fail "the desktop's sound is silent (RMS $rms dB)"

quit_via_menu || fail "the program did not end after Quit"
note "ok"
