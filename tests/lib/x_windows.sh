# The X desktops' screen and windows, read and driven through the X server
# (xdotool, xwininfo, ImageMagick's import): shared by the X11 desktop's
# driver and the Wine desktop's (Wine's windows are X windows).

# window_gone <window>: the window no longer exists or is no longer shown.
window_gone() { ! xwininfo -id "$1" 2>/dev/null | grep -q 'IsViewable'; }

drag() {  # drag x1 y1 x2 y2, with real motion in between
  xdotool mousemove "$1" "$2" mousedown 1
  sleep 0.1
  xdotool mousemove $((($1 + $3) / 2)) $((($2 + $4) / 2))
  sleep 0.1
  xdotool mousemove "$3" "$4"
  sleep 0.1
  xdotool mouseup 1
  sleep 0.5
}

# screen_changed <before picture> <WxH+X+Y>: that part of the screen differs
# from the picture taken before.
screen_changed() {
  import -window root "$WORK/now.png" &&
    [ "$(colour_of "$WORK/now.png" "$2")" != "$(colour_of "$1" "$2")" ]
}

# ---- the snapshot overlay's toolbar ----

# Buttons of the annotation toolbar, left to right (all equally wide).
TOOLBAR_BUTTONS=15
BTN_CLEAR=0; BTN_LINE=1; BTN_TEXT=5; BTN_PAINTER=10; BTN_COPY=11; BTN_COPY_TEXT=12; BTN_SAVE=13; BTN_CLOSE=14

# Sets TB_X TB_Y TB_W TB_H: the toolbar found as the only thing in the given
# screen area that differs from the area's corner colour.
find_toolbar() {  # find_toolbar WxH+X+Y
  local shot="$WORK/toolbar.png" box
  import -window root "$shot"
  box=$(convert "$shot" -crop "$1" +repage -trim -format '%w %h %X %Y' info:)
  read -r TB_W TB_H TB_X TB_Y <<<"$box"
  local ox=${1#*+}; local oy=${ox#*+}; ox=${ox%%+*}
  TB_X=$((ox + ${TB_X#+})); TB_Y=$((oy + ${TB_Y#+}))
  [ "$TB_W" -gt 100 ] || fail "no toolbar found in $1 (got $box)"
}

click_tool() {  # click_tool <button index, see BTN_*>
  xdotool mousemove $((TB_X + TB_W * (2 * $1 + 1) / (2 * TOOLBAR_BUTTONS))) $((TB_Y + TB_H / 2)) click 1
  sleep 0.5
}
