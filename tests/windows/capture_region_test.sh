#!/usr/bin/env bash
# Capture Region under Wine (--capture-region), over a window of known
# pictures: a region dragged and double-clicked is on the clipboard as a
# picture of its size with the screen's pixels; dragged again and saved with
# the toolbar's Save button, it is a BMP file of the same pixels in the
# snapshot folder.
source "$(dirname "$0")/lib.sh"
make_workdir

# The toolbar's buttons, left to right, all equally wide.
TOOLBAR_BUTTONS=15
BTN_SAVE=13
REGION=300x200+500+260

drag() {  # drag x1 y1 x2 y2, with motion in between
  xdotool mousemove "$1" "$2" sleep 0.2 mousedown 1 sleep 0.2 \
    mousemove $((($1 + $3) / 2)) $((($2 + $4) / 2)) sleep 0.2 mousemove "$3" "$4" sleep 0.2 mouseup 1
  sleep 0.5
}

screen_changed() {  # screen_changed <before picture> <WxH+X+Y>
  import -window root "$WORK/now.png" &&
    [ "$(colour_of "$WORK/now.png" "$2")" != "$(colour_of "$1" "$2")" ]
}

# The overlay, opened from the command line, has dimmed the screen.
open_overlay() {
  xdotool mousemove 1250 780
  send_command "$INSTALL_DIR" --capture-region
  wait_for 15 screen_changed "$WORK/before.png" 100x100+1000+600 || fail "the overlay did not open"
  sleep 0.5
}

# same_pixels <picture> <name>: the picture is the screen's region, pixel
# for pixel (up to rounding in a colour conversion).
same_pixels() {
  local size diff
  size=$(identify -format '%wx%h' "$1" 2>/dev/null)
  [ "$size" = "${REGION%%+*}" ] || fail "the $2 is $size, not ${REGION%%+*}"
  diff=$(compare -fuzz 1% -metric AE "$1" "$WORK/expected.png" null: 2>&1)
  [ "$diff" = 0 ] || fail "the $2 differs from the screen in $diff pixels"
}

# TB_X TB_Y TB_W TB_H: the toolbar, the only thing in the given screen area
# that differs from the area's corner colour.
find_toolbar() {  # find_toolbar WxH+X+Y
  local box ox oy
  import -window root "$WORK/toolbar.png"
  box=$(convert "$WORK/toolbar.png" -crop "$1" +repage -trim -format '%w %h %X %Y' info:)
  read -r TB_W TB_H TB_X TB_Y <<<"$box"
  ox=${1#*+}; oy=${ox#*+}; ox=${ox%%+*}
  TB_X=$((ox + ${TB_X#+})); TB_Y=$((oy + ${TB_Y#+}))
  [ "$TB_W" -gt 100 ] || fail "no toolbar under the selection (found $box)"
}

convert -size 1000x600 xc:'rgb(200,180,60)' -fill 'rgb(0,0,255)' -draw 'rectangle 350,200 450,300' \
  -fill 'rgb(0,200,0)' -draw 'line 320,340 580,180' "$WORK/scene.png"
background display -geometry +200+100 "$WORK/scene.png"
install_silently
start_program "$INSTALL_DIR"
wait_tray_icon
wait_for 10 sh -c 'xdotool search --onlyvisible --class display' || fail "the scene did not show"
sleep 1
import -window root "$WORK/before.png"
convert "$WORK/before.png" -crop "$REGION" +repage "$WORK/expected.png"

note "drag, double click: the clipboard"
open_overlay
drag 500 260 800 460
xdotool mousemove 650 360 click --repeat 2 --delay 80 1
wait_for 10 clipboard_bmp "$WORK/clip.bmp" || fail "no picture on the clipboard"
same_pixels "$WORK/clip.bmp" "clipboard picture"

note "drag, Save: the snapshot folder"
open_overlay
drag 500 260 800 460
find_toolbar 900x200+210+464
note "toolbar at $TB_X,$TB_Y (${TB_W}x$TB_H)"
xdotool mousemove $((TB_X + TB_W * (2 * BTN_SAVE + 1) / (2 * TOOLBAR_BUTTONS))) $((TB_Y + TB_H / 2)) \
  sleep 0.2 click 1
snap_saved() { [ "$(find "$SNAPSHOT_DIR" -maxdepth 1 -name 'Snapshot - *.bmp' | wc -l)" -eq 1 ]; }
wait_for 10 snap_saved || fail "Save wrote no snapshot into $SNAPSHOT_DIR: $(ls "$SNAPSHOT_DIR" 2>&1)"
snap=$(find "$SNAPSHOT_DIR" -maxdepth 1 -name 'Snapshot - *.bmp')
[[ $(basename "$snap") =~ ^Snapshot\ -\ [0-9]{8}\ [0-9]{6}\.bmp$ ]] || fail "snapshot name: $(basename "$snap")"
same_pixels "$snap" "saved snapshot"

stop_program
note "ok"
