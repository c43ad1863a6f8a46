#!/usr/bin/env bash
# A program that cannot be started is told, naming it and the reason, in a
# "Message" box (and the program's output), and nothing else is lost:
# - the folder opener (xdg-open, not on PATH here) for "View Snapshot";
# - a paint program that does not exist, from the overlay's painter button:
#   the snapshot is saved all the same, and appears whole;
# - a player that does not exist, from the stop dialog's "Preview".
source "$(dirname "$0")/lib.sh"
make_workdir

SNAPS="$HOME/Pictures/Lumivex Screen Recorder"
PAINTER=lumivex-no-such-painter
PLAYER="/nowhere/lumivex-player"
ROW_CAPTURE_REGION=$(menu_row "Capture Region")
ROW_VIEW_SNAPSHOT=$(menu_row "View Snapshot")

encoded() { printf 'bin%s' "$(printf '%s' "$1" | xxd -p -u | tr -d '\n')"; }
cat >"$WORK/config.plist" <<PLIST
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>Preferences</key><dict>
<key>Painter</key><string>$(encoded "$PAINTER")</string>
<key>Player</key><string>$(encoded "$PLAYER")</string>
</dict></dict></plist>
PLIST

# expect_not_started <program>: the message about it comes and is dismissed.
expect_not_started() {
  local text="The program \"$1\" could not be started: No such file or directory."
  wait_message_box 10 "about $1 not starting"
  wait_for 5 grep -qF "$text" "$WORK/app.log" || fail "the program's output does not say: $text"
  dismiss_message_box
  wait_for 5 window_gone "$BOX" || fail "the message about $1 did not close"
}

# An empty PATH: no xdg-open for the program, which needs nothing else from it.
mkdir "$WORK/empty-path"
watch_file_writes "$SNAPS"
PATH="$WORK/empty-path" start_app
wait_tray_icon
sleep 1.5  # the start-up pass has closed

note "folder opener"
open_tray_menu 1
choose_menu_item "$ROW_VIEW_SNAPSHOT"
expect_not_started xdg-open

note "paint program"
open_tray_menu 1
choose_menu_item "$ROW_CAPTURE_REGION"
sleep 0.8
xdotool mousemove 500 260 mousedown 1; sleep 0.1
xdotool mousemove 650 360; sleep 0.1
xdotool mousemove 800 460; sleep 0.1
xdotool mouseup 1; sleep 0.5
# The toolbar lies under the selection: the only thing there that differs
# from the dimmed background. Its button BTN_PAINTER is the painter.
import -window root "$WORK/toolbar.png"
read -r TB_W TB_H TB_X TB_Y <<<"$(convert "$WORK/toolbar.png" -crop 900x250+110+464 +repage -trim \
  -format '%w %h %X %Y' info:)"
[ "$TB_W" -gt 100 ] || fail "no toolbar found under the selection"
TB_X=$((110 + ${TB_X#+})); TB_Y=$((464 + ${TB_Y#+}))
xdotool mousemove $((TB_X + TB_W * (2 * BTN_PAINTER + 1) / (2 * TOOLBAR_BUTTONS))) $((TB_Y + TB_H / 2)) click 1
expect_not_started "$PAINTER"
[ "$(find "$SNAPS" -maxdepth 1 -name 'Snapshot - *.bmp' | wc -l)" -eq 1 ] ||
  fail "the snapshot for the paint program was not kept"
appeared_whole "Snapshot - "

note "player"
record_screen_via_menu
sleep 1.5
stop_recording_and_wait "$START_DIALOG"
# Finish has the focus; Preview is the next button.
xdotool key Tab space
expect_not_started "$PLAYER"

kill -0 "$APP_PID" || fail "the program ended"
note "ok"
