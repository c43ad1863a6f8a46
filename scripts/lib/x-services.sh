# Sourced by the X desktops' scripts (headless-desktop.sh and
# windows/wine-desktop.sh, after lib/x-display.sh): the services both run
# beside the screen, a private session bus with a notification server and a
# PulseAudio daemon.
#   lv_session_bus <who> <folder> <notification server's log>
#       dbus-daemon (its address and process id in <folder>/bus.address and
#       bus.pid) and dunst on it. Exports DBUS_SESSION_BUS_ADDRESS; sets
#       LV_SESSION_BUS_PID and LV_DUNST_PID for the caller to end.
#   lv_pulseaudio <who> <folder> <log file>
#       PulseAudio whose default sink is a null sink and whose default
#       source is that sink's monitor (its script is <folder>/pulse.pa); the
#       caller has set XDG_RUNTIME_DIR or PULSE_SERVER. Returns once it
#       answers.
#   lv_pulseaudio_stop   ends the daemon of this environment and waits
#                        until it no longer answers
# <who> names the desktop in the message of a wait that timed out.

lv_session_bus() {
  local who=$1 dir=$2 log=$3
  dbus-daemon --session --fork --nopidfile --print-address=3 --print-pid=4 \
    3>"$dir/bus.address" 4>"$dir/bus.pid" || return 1
  wait_or_say "$who" 5 test -s "$dir/bus.pid" || return 1
  LV_SESSION_BUS_PID=$(head -n1 "$dir/bus.pid")
  export DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$dir/bus.address")
  dunst >"$log" 2>&1 &
  LV_DUNST_PID=$!
}

lv_pulseaudio() {
  local who=$1 dir=$2 log=$3
  cat > "$dir/pulse.pa" <<PA
load-module module-native-protocol-unix auth-anonymous=1
load-module module-null-sink sink_name=nullsink rate=44100 channels=2
set-default-sink nullsink
set-default-source nullsink.monitor
PA
  # Kept off every session bus (also one autolaunched through the display):
  # a second server, a test's own, would clash there over its bus name.
  DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus pulseaudio -n --file="$dir/pulse.pa" \
    --daemonize=yes --use-pid-file=yes --system=no --exit-idle-time=-1 --disallow-exit=yes \
    --realtime=no --high-priority=no --log-target=file:"$log" || return 1
  wait_or_say "$who" 10 pactl info
}

# Killed daemons may linger as zombies here: the socket tells, not pidof.
lv_pulseaudio_gone() { ! pactl info; }
lv_pulseaudio_stop() {
  pulseaudio --kill 2>/dev/null || true
  wait_for 5 lv_pulseaudio_gone || true
}
