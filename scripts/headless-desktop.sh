# Sourced by scripts/test (and usable by hand): starts and stops the headless
# desktop the desktop tests run in: Xvfb, openbox, trayer, a session bus with
# a notification server (dunst), and a PulseAudio daemon whose default source
# is the monitor of a null sink.
#   start_desktop <helper-dir> [WxH]   exports DISPLAY, XDG_RUNTIME_DIR,
#                                PULSE_SERVER, DBUS_SESSION_BUS_ADDRESS; the
#                                screen is 1920x1080 unless WxH says otherwise
#   stop_desktop                 stops everything start_desktop started
# <helper-dir> holds `selection_owner`, built with the tests.

LV_DESKTOP_DIR=""
LV_PIDS=()
# shellcheck source=lib/x-display.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/x-display.sh"
# shellcheck source=lib/x-services.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/x-services.sh"

# lv_wait <seconds> <command...>: poll until the command succeeds; says so
# when it never did.
lv_wait() { wait_or_say "headless desktop" "$@"; }

# The sound server, in LV_DESKTOP_DIR (a test may start one of its own).
start_pulseaudio() {
  mkdir -p "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  lv_pulseaudio "headless desktop" "$LV_DESKTOP_DIR" "$LV_DESKTOP_DIR/pulse.log" || return 1
  # An idle null sink renders in 2 s blocks; a silent stream keeps it ticking
  # in small periods so that a recording's first buffer comes at once.
  pacat --playback --latency-msec=80 --format=s16le --rate=44100 --channels=2 /dev/zero \
    >/dev/null 2>&1 &
  LV_KEEPALIVE_PID=$!
  pactl suspend-sink nullsink 1; pactl suspend-sink nullsink 0
}

stop_pulseaudio() {
  if [ -n "${LV_KEEPALIVE_PID:-}" ]; then kill "$LV_KEEPALIVE_PID" 2>/dev/null || true; fi
  LV_KEEPALIVE_PID=""
  lv_pulseaudio_stop
}

# A private session bus and the notification server desktops run on it.
start_session_bus() {
  lv_session_bus "headless desktop" "$LV_DESKTOP_DIR" "$LV_DESKTOP_DIR/dunst.log" || return 1
  LV_BUS_PID=$LV_SESSION_BUS_PID
  LV_PIDS+=("$LV_DUNST_PID")
  lv_wait 10 sh -c 'dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.Notifications | grep -q "boolean true"'
}

start_desktop() {
  local helpers="$1" size="${2:-1920x1080}"
  [[ $size =~ ^[1-9][0-9]*x[1-9][0-9]*$ ]] || { echo "headless desktop: bad screen size $size" >&2; return 1; }
  LV_DESKTOP_DIR=$(mktemp -d /tmp/lumivex-desktop.XXXXXX)
  export XDG_RUNTIME_DIR="$LV_DESKTOP_DIR/runtime"
  export PULSE_SERVER="unix:$XDG_RUNTIME_DIR/pulse/native"
  # Before the session bus, which sets up its service folder in it.
  mkdir -p "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  lv_x_display "$LV_DESKTOP_DIR" "$size" || return 1
  LV_PIDS+=("${LV_X_PIDS[@]}")
  trayer --edge top --align right --widthtype request --height 24 --transparent false \
    >"$LV_DESKTOP_DIR/trayer.log" 2>&1 &
  LV_PIDS+=($!)
  lv_wait 10 "$helpers/selection_owner" _NET_SYSTEM_TRAY_S0 || return 1
  start_session_bus || return 1
  start_pulseaudio || return 1
  echo "headless desktop on $DISPLAY (files in $LV_DESKTOP_DIR)"
}

stop_desktop() {
  stop_pulseaudio
  lv_end_processes "${LV_PIDS[@]}"
  LV_PIDS=()
  if [ -n "${LV_BUS_PID:-}" ]; then kill "$LV_BUS_PID" 2>/dev/null || true; fi
  LV_BUS_PID=""
  if [ -n "$LV_DESKTOP_DIR" ]; then rm -rf "$LV_DESKTOP_DIR"; fi
  LV_DESKTOP_DIR=""
  return 0
}

# A display of a test's own, for what the main desktop cannot show (a 4K
# screen, two monitors), with its own window manager and tray host; the sound
# server and the session bus stay the main desktop's.
#   start_private_display <helper-dir> xvfb <W>x<H>x<depth> [<tray monitor>]
#   start_private_display <helper-dir> two-monitors [<tray monitor>]
#       two-monitors: Xorg's dummy driver with two 1920x1080 outputs side by
#       side, DUMMY0 (primary) at 0,0 and DUMMY1 at 1920,0. Exports DISPLAY.
#   stop_private_display   stops what start_private_display started and
#                          restores DISPLAY
# Every process lives at most LV_PRIVATE_LIFETIME seconds, so that a test
# killed before its teardown leaves no X server behind for long.
LV_PRIVATE_DIR=""
LV_PRIVATE_PIDS=()
LV_PRIVATE_LIFETIME=${LV_PRIVATE_LIFETIME:-900}

lv_private() {  # lv_private <log name> <command...>: started in the background, time-bounded
  local log="$1"; shift
  timeout -k 5 "$LV_PRIVATE_LIFETIME" "$@" >"$LV_PRIVATE_DIR/$log.log" 2>&1 &
  LV_PRIVATE_PIDS+=($!)
}

# The X server answers on the display number it wrote to dnum.
lv_private_display_ready() {
  lv_wait 15 test -s "$LV_PRIVATE_DIR/dnum" || return 1
  export DISPLAY=":$(head -n1 "$LV_PRIVATE_DIR/dnum")"
  lv_wait 10 xdpyinfo
}

lv_private_xvfb() {  # lv_private_xvfb <W>x<H>x<depth>
  lv_private xvfb Xvfb -displayfd 3 -noreset -screen 0 "$1" -nolisten tcp 3>"$LV_PRIVATE_DIR/dnum"
  lv_private_display_ready
}

lv_private_two_monitors() {
  cat > "$LV_PRIVATE_DIR/xorg.conf" <<'CONF'
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 256000
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0-1000.0
  VertRefresh 5.0-200.0
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Virtual 3840 1080
  EndSubSection
EndSection
CONF
  # -sharevts -novtswitch: the server takes no virtual terminal of its own.
  # Its log goes to our folder (the default /var/log/Xorg.N.log belongs to
  # whoever else runs display N some day).
  lv_private xorg Xorg -displayfd 3 -config "$LV_PRIVATE_DIR/xorg.conf" \
    -logfile "$LV_PRIVATE_DIR/xorg-server.log" -noreset -nolisten tcp -sharevts -novtswitch \
    3>"$LV_PRIVATE_DIR/dnum"
  lv_private_display_ready || return 1
  local modeline
  modeline=$(cvt 1920 1080 60 | sed -n 's/^Modeline "[^"]*" *//p')
  # shellcheck disable=SC2086  # the modeline is a list of numbers and flags
  xrandr --newmode 1920x1080_60 $modeline &&
    xrandr --addmode DUMMY0 1920x1080_60 && xrandr --addmode DUMMY1 1920x1080_60 &&
    xrandr --output DUMMY0 --mode 1920x1080_60 --primary \
      --output DUMMY1 --mode 1920x1080_60 --right-of DUMMY0 || return 1
  # The monitor list settles only once asked.
  lv_wait 10 sh -c 'xrandr --listmonitors | grep -q "^Monitors: 2"'
}

start_private_display() {
  local helpers="$1" kind="$2" tray_monitor
  LV_PRIVATE_DIR=$(mktemp -d /tmp/lumivex-display.XXXXXX)
  LV_PRIVATE_PREVIOUS_DISPLAY=${DISPLAY:-}
  case "$kind" in
    xvfb) lv_private_xvfb "$3" || return 1; tray_monitor=${4:-0} ;;
    two-monitors) lv_private_two_monitors || return 1; tray_monitor=${3:-0} ;;
    *) echo "private display: unknown kind '$kind'" >&2; return 1 ;;
  esac
  lv_private openbox openbox
  lv_wait 10 lv_x_wm_running || return 1
  lv_private trayer trayer --edge top --align right --widthtype request --height 24 \
    --transparent false --monitor "$tray_monitor"
  lv_wait 10 "$helpers/selection_owner" _NET_SYSTEM_TRAY_S0 || return 1
  echo "private display $DISPLAY ($kind, files in $LV_PRIVATE_DIR)"
}

stop_private_display() {
  lv_end_processes "${LV_PRIVATE_PIDS[@]}"
  LV_PRIVATE_PIDS=()
  if [ -n "$LV_PRIVATE_DIR" ]; then rm -rf "$LV_PRIVATE_DIR"; fi
  LV_PRIVATE_DIR=""
  if [ -n "${LV_PRIVATE_PREVIOUS_DISPLAY:-}" ]; then export DISPLAY=$LV_PRIVATE_PREVIOUS_DISPLAY; else unset DISPLAY; fi
  return 0
}
