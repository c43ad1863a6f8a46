# Sourced by scripts/test (and usable by hand): starts and stops the headless
# desktop the Windows tests (tests/windows) run the Windows program in under
# Wine: Xvfb, openbox, trayer (the tray host Wine's shell docks icons into), a
# session bus with a notification server (dunst), a PulseAudio daemon whose
# default source is the monitor of a null sink, and a fresh Wine prefix.
#   start_wine_desktop   (screen size LUMIVEX_WINE_SCREEN, default 1280x800)
#                        exports LUMIVEX_WINE_ENV (a file of VAR=value lines
#                        for the tests: HOME and the XDG folders (the
#                        desktop's own, under its scratch folder), DISPLAY, XDG_RUNTIME_DIR, PULSE_SERVER,
#                        DBUS_SESSION_BUS_ADDRESS, WINEPREFIX, WINEDEBUG,
#                        WINEDLLOVERRIDES). Nothing else of the caller's
#                        environment changes, so the X11 desktop of
#                        headless-desktop.sh is untouched.
#   stop_wine_desktop    ends it and removes its files
#   wine_desktop_logs    prints its logs (for a failed start)
# Never pipe a Windows program's output: Wine's services inherit the pipe and
# the reader waits for them forever. Write to a file.

LV_WINE_DIR=""
LV_WINE_PIDS=()
LV_WINE_BUS_PID=""
LV_WINE_SCRIPTS=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=../lib/x-display.sh
source "$LV_WINE_SCRIPTS/../lib/x-display.sh"
# shellcheck source=../lib/x-services.sh
source "$LV_WINE_SCRIPTS/../lib/x-services.sh"

# lv_wine_wait <seconds> <command...>: poll until the command succeeds; says
# so when it never did.
lv_wine_wait() { wait_or_say "wine desktop" "$@"; }

# The tray icons Wine's shell has docked (explorer.exe owns them, not the
# program): visible windows of that class no larger than an icon.
wine_tray_icons() {
  local w WIDTH HEIGHT X Y SCREEN
  for w in $(xdotool search --onlyvisible --classname explorer.exe 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$w")"
    if [ "$WIDTH" -le 32 ] && [ "$HEIGHT" -le 32 ]; then echo "$w"; fi
  done
}

wine_tray_icons_docked() { [ -n "$(wine_tray_icons)" ]; }

wine_desktop_logs() { lv_desktop_logs "$LV_WINE_DIR"; }

# The helpers the desktop itself needs, built for this run: selection_owner
# (is the tray host up?) and the tray warm-up program.
lv_wine_helpers() {
  local src
  src=$(cd "$LV_WINE_SCRIPTS/../.." && pwd)
  gcc -O2 -o "$LV_WINE_DIR/selection_owner" "$src/tests/desktop/selection_owner.c" -lX11 &&
    x86_64-w64-mingw32-gcc-posix -O2 -o "$LV_WINE_DIR/tray-warmup.exe" \
      "$LV_WINE_SCRIPTS/tray-warmup.c" -static -lshell32 -luser32 &&
    x86_64-w64-mingw32-gcc-posix -O2 -o "$LV_WINE_DIR/desktop-keeper.exe" \
      "$LV_WINE_SCRIPTS/desktop-keeper.c" -static -luser32
}

# A home of the desktop's own: Wine links the prefix's Desktop, Documents,
# Pictures, Videos and Music to the user's folders of that name (else to the
# home itself), so that what a test writes there stays in the scratch folder.
lv_wine_home() {
  export HOME="$LV_WINE_DIR/home"
  export XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache" XDG_DATA_HOME="$HOME/.local/share"
  local d
  mkdir -p "$XDG_CONFIG_HOME"
  for d in Desktop Documents Pictures Videos Music Downloads; do
    mkdir -p "$HOME/$d"
    echo "XDG_${d^^}_DIR=\"\$HOME/$d\""
  done | sed 's/^XDG_DOWNLOADS_/XDG_DOWNLOAD_/' >"$XDG_CONFIG_HOME/user-dirs.dirs"
}

lv_wine_session_bus() {
  lv_session_bus "wine desktop" "$LV_WINE_DIR" "$LV_WINE_DIR/logs/dunst.log" || return 1
  LV_WINE_BUS_PID=$LV_SESSION_BUS_PID
  LV_WINE_PIDS+=("$LV_DUNST_PID")
}

lv_wine_pulseaudio() { lv_pulseaudio "wine desktop" "$LV_WINE_DIR" "$LV_WINE_DIR/logs/pulse.log"; }

# lv_wine_tray_host <desktop folder>: starts the tray host, its process id
# in <folder>/trayer.pid (a test may start the next one, see
# wine_redock_tray_icons), and waits until it owns the tray selection.
lv_wine_tray_host() {
  trayer --edge top --align right --widthtype request --height 24 --transparent false \
    </dev/null >>"$1/logs/trayer.log" 2>&1 &
  echo $! >"$1/trayer.pid"
  lv_wine_wait 10 "$1/selection_owner" _NET_SYSTEM_TRAY_S0
}

# Beyond the session's first icon (the warm-up's), a docked icon still stays
# blank and takes no clicks often (here more than half of the program's first
# icons, on a loaded machine: a race between Wine's shell and the tray host).
# A new tray host makes Wine's shell dock every icon again, which heals it
# about three times in five. For tests, with the desktop's environment.
wine_redock_tray_icons() {
  local dir
  dir=$(dirname "$LUMIVEX_WINE_ENV")
  kill "$(cat "$dir/trayer.pid")" 2>/dev/null
  lv_wine_wait 10 sh -c '! "$0" _NET_SYSTEM_TRAY_S0' "$dir/selection_owner" || return 1
  lv_wine_tray_host "$dir"
}

lv_wine_no_icons() { [ -z "$(wine_tray_icons)" ]; }

# Starts desktop-keeper.exe (see there: without it every program's start
# waits for a new Wine desktop) and waits until its window exists.
lv_wine_keep_desktop() {
  wine "$LV_WINE_DIR/desktop-keeper.exe" >"$LV_WINE_DIR/logs/desktop-keeper.log" 2>&1 &
  LV_WINE_PIDS+=("$!")
  lv_wine_wait 30 grep -q KEEPING "$LV_WINE_DIR/logs/desktop-keeper.log"
}

# A fresh prefix (booting one is quicker than keeping its 700 MB), then the
# throw-away tray icon: it has docked and is gone again.
lv_wine_prefix() {
  local t0 warmup
  t0=$(date +%s%N)
  mkdir -p "$WINEPREFIX"
  wineserver -p   # one server for the whole run: every later start is quicker
  wine wineboot -i >"$LV_WINE_DIR/logs/wineboot.log" 2>&1 || return 1
  LV_WINE_BOOT_MS=$(( ($(date +%s%N) - t0) / 1000000 ))
  t0=$(date +%s%N)
  wine "$LV_WINE_DIR/tray-warmup.exe" 3 >"$LV_WINE_DIR/logs/tray-warmup.log" 2>&1 &
  warmup=$!
  lv_wine_wait 30 wine_tray_icons_docked || { kill "$warmup"; return 1; }
  wait "$warmup" || return 1
  lv_wine_wait 10 lv_wine_no_icons || return 1
  lv_wine_keep_desktop || return 1
  LV_WINE_WARMUP_MS=$(( ($(date +%s%N) - t0) / 1000000 ))
}

start_wine_desktop() {
  # Local copies: the desktop's own values reach its processes and the
  # environment file, the caller's stay as they were.
  local HOME XDG_CONFIG_HOME XDG_CACHE_HOME XDG_DATA_HOME DISPLAY XDG_RUNTIME_DIR PULSE_SERVER \
    DBUS_SESSION_BUS_ADDRESS WINEPREFIX WINEDEBUG WINEDLLOVERRIDES
  LV_WINE_DIR=$(mktemp -d /tmp/lumivex-wine.XXXXXX) || return 1
  mkdir -p "$LV_WINE_DIR/logs" "$LV_WINE_DIR/runtime"
  chmod 700 "$LV_WINE_DIR/runtime"
  lv_wine_helpers >"$LV_WINE_DIR/logs/helpers.log" 2>&1 || return 1
  lv_wine_home
  export XDG_RUNTIME_DIR="$LV_WINE_DIR/runtime"
  export PULSE_SERVER="unix:$XDG_RUNTIME_DIR/pulse/native"
  lv_x_display "$LV_WINE_DIR/logs" "${LUMIVEX_WINE_SCREEN:-1280x800}" || return 1
  LV_WINE_PIDS+=("${LV_X_PIDS[@]}")
  lv_wine_tray_host "$LV_WINE_DIR" || return 1
  lv_wine_session_bus || return 1
  lv_wine_pulseaudio || return 1
  # No Mono or Gecko installers (no network, no dialogs), no menu entries
  # written into the host's desktop.
  export WINEPREFIX="$LV_WINE_DIR/prefix" WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  local v
  for v in HOME XDG_CONFIG_HOME XDG_CACHE_HOME XDG_DATA_HOME DISPLAY XDG_RUNTIME_DIR PULSE_SERVER DBUS_SESSION_BUS_ADDRESS WINEPREFIX WINEDEBUG WINEDLLOVERRIDES; do
    echo "$v=${!v}"
  done >"$LV_WINE_DIR/env"
  lv_wine_prefix || return 1
  export LUMIVEX_WINE_ENV="$LV_WINE_DIR/env"
  echo "wine desktop on $DISPLAY, prefix booted in $LV_WINE_BOOT_MS ms, tray warmed up in $LV_WINE_WARMUP_MS ms (files in $LV_WINE_DIR)"
}

stop_wine_desktop() {
  if [ -n "$LV_WINE_DIR" ] && [ -f "$LV_WINE_DIR/env" ]; then
    # In a subshell: the desktop's variables stay there.
    (
      while IFS= read -r line; do export "${line?}"; done <"$LV_WINE_DIR/env"
      wineserver -k 2>/dev/null
      lv_pulseaudio_stop
    ) || true
  fi
  # The tray host of the latest start (a test may have started a new one).
  if [ -n "$LV_WINE_DIR" ] && [ -f "$LV_WINE_DIR/trayer.pid" ]; then
    kill "$(cat "$LV_WINE_DIR/trayer.pid")" 2>/dev/null || true
  fi
  lv_end_processes "${LV_WINE_PIDS[@]}"
  LV_WINE_PIDS=()
  if [ -n "$LV_WINE_BUS_PID" ]; then kill "$LV_WINE_BUS_PID" 2>/dev/null || true; fi
  LV_WINE_BUS_PID=""
  if [ -n "$LV_WINE_DIR" ] && [ -z "${LUMIVEX_WINE_KEEP:-}" ]; then rm -rf "$LV_WINE_DIR"; fi
  LV_WINE_DIR=""
  unset LUMIVEX_WINE_ENV
  return 0
}
