# The Windows tests' driver: the installer and the portable zip that
# scripts/build-windows wrote into LUMIVEX_WINDOWS_OUT, run under Wine on the
# desktop that scripts/test started (scripts/windows/wine-desktop.sh;
# LUMIVEX_WINE_ENV names its environment file). What every desktop shares is
# in tests/lib; here is Wine's own: the installation, the program's
# processes, the tray icons Wine's shell docks, and the program's windows.
# Wine's background services inherit a Windows program's output: it always
# goes to a file, never into a pipe, or the reader waits for them forever.

set -u
: "${LUMIVEX_WINDOWS_OUT:?run through ctest}"
TESTS_WINDOWS=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$TESTS_WINDOWS/../lib/common.sh"
source "$TESTS_WINDOWS/../lib/x_windows.sh"
require_desktop LUMIVEX_WINE_ENV Wine
while IFS= read -r line; do export "${line?}"; done <"$LUMIVEX_WINE_ENV"
source "$TESTS_WINDOWS/../../scripts/windows/wine-desktop.sh"   # wine_tray_icons, wine_redock_tray_icons
WORK=""

PRODUCT="Lumivex Screen Recorder"
SETUP="$LUMIVEX_WINDOWS_OUT/talvane-setup.exe"
PORTABLE_ZIP="$LUMIVEX_WINDOWS_OUT/talvane-portable.zip"
UNINSTALL_KEY='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\LumivexScreenRecorder'
# The prefix's only user (Wine names it after the Unix user).
WIN_USER=$(find "$WINEPREFIX/drive_c/users" -mindepth 1 -maxdepth 1 -type d ! -name Public -printf '%f\n' | head -n1)
USER_DIR="$WINEPREFIX/drive_c/users/$WIN_USER"
INSTALL_DIR="$USER_DIR/AppData/Local/Programs/$PRODUCT"
INSTALL_DIR_WIN="C:\\users\\$WIN_USER\\AppData\\Local\\Programs\\$PRODUCT"
START_MENU="$USER_DIR/AppData/Roaming/Microsoft/Windows/Start Menu/Programs"
SHORTCUT="$START_MENU/$PRODUCT.lnk"
# Wine's prefix spells it "StartUp"; Windows paths find it in any case,
# Unix ones only so.
STARTUP_DIR=$(find "$START_MENU" -mindepth 1 -maxdepth 1 -type d -iname startup | head -n1)
: "${STARTUP_DIR:=$START_MENU/StartUp}"
MOVIE_DIR="$USER_DIR/Videos/$PRODUCT"
SNAPSHOT_DIR="$USER_DIR/Pictures/$PRODUCT"

# What fail shows: the end of every log of the test, and the docked icons.
fail_report() {
  local f
  for f in "${WORK:-/nonexistent}"/*.log; do
    [ -s "$f" ] && show_tail "$f" "$f" 15
  done
  echo "--- docked tray icons: $(wine_tray_icons | tr '\n' ' ')"
}

# Makes $WORK, a scratch folder that cleanup removes; the test's teardown
# also puts the prefix back as it was for the next test.
make_workdir() {
  WORK=$(mktemp -d /tmp/lumivex-wintest.XXXXXX)
  trap 'quit_program; cleanup' EXIT
}

# win <log name> <program> [args...]: runs a Windows program to its end,
# its output in $WORK/<log name>.log.
win() {
  local log=$1
  shift
  wine "$@" >"$WORK/$log.log" 2>&1
}

# ---- the installation ----

install_silently() {
  win install "$SETUP" /S || fail "the installer failed (status $?)"
  on_cleanup remove_installation
  [ -f "$INSTALL_DIR/talvane.exe" ] || fail "no talvane.exe in $INSTALL_DIR"
}

# Whatever an installation and a test left in the prefix, removed without
# the uninstaller: the next test starts from a prefix without the program.
remove_installation() {
  wine reg delete "$UNINSTALL_KEY" /f >"$WORK/reg-delete.log" 2>&1
  rm -rf "$INSTALL_DIR" "$SHORTCUT" "$STARTUP_DIR/$PRODUCT.lnk" "$MOVIE_DIR" "$SNAPSHOT_DIR"
}

# The uninstaller copies itself to the temporary folder, starts that copy
# and returns at once: wait until the copy has removed itself.
uninstall_silently() {
  [ -f "$INSTALL_DIR/uninstall.exe" ] || fail "no uninstall.exe in $INSTALL_DIR"
  win uninstall "$INSTALL_DIR/uninstall.exe" /S || fail "the uninstaller failed (status $?)"
  wait_for 20 sh -c '! [ -e "$0/uninstall.exe" ]' "$INSTALL_DIR" ||
    fail "the uninstaller did not finish within 20 s"
}

# read_uninstall_key: reads the uninstall key once (each Wine start costs a
# second or more) for reg_value.
read_uninstall_key() {
  wine reg query "$UNINSTALL_KEY" >"$WORK/uninstall-key.log" 2>&1 || fail "no uninstall key $UNINSTALL_KEY"
  tr -d '\r' <"$WORK/uninstall-key.log" >"$WORK/uninstall-key.txt"
}

# reg_value <name>: the value of <name> in the key read_uninstall_key read
# ("" when there is none); REG_DWORD values as Wine prints them (0x...).
reg_value() {
  awk -v name="$1" '$1 == name && $2 ~ /^REG_/ { sub(/^[ \t]*[^ \t]+[ \t]+REG_[A-Z_]+[ \t]+/, ""); print; exit }' \
    "$WORK/uninstall-key.txt"
}

registry_key_exists() { wine reg query "$UNINSTALL_KEY" >"$WORK/reg-key.log" 2>&1; }

# read_shortcut <file.lnk>: reads the shortcut's fields for shortcut_field.
read_shortcut() {
  python3 "$TESTS_WINDOWS/lnk_fields.py" "$1" >"$WORK/shortcut.txt" || fail "cannot read the shortcut $1"
}

# shortcut_field <target|workdir|args|icon>: that field of the shortcut
# read_shortcut read.
shortcut_field() { sed -n "s/^$1=//p" "$WORK/shortcut.txt"; }

# ---- the program ----

# The process ids of the running talvane.exe whose current folder lies in
# this prefix (Wine names a program's process after its Windows path and
# keeps the Unix current folder in step with the Windows one).
program_pids() {
  local p arg0
  for p in /proc/[0-9]*; do
    { IFS= read -r -d '' arg0 <"$p/cmdline"; } 2>/dev/null
    [[ $arg0 == *[\\/]talvane.exe* ]] || continue
    [[ $(readlink "$p/cwd" 2>/dev/null) == "$WINEPREFIX"/* ]] && echo "${p#/proc/}"
  done
  return 0
}

# Starts the program as the Start menu does: through its shortcut, which
# Wine's start.exe resolves (it returns only seconds after the program has
# started: not waited for); APP_PID is the program's process.
start_from_shortcut() {
  wine start /unix "$SHORTCUT" >"$WORK/start.log" 2>&1 &
  START_PID=$!
  on_cleanup 'wait "$START_PID" 2>/dev/null'
  wait_for 30 program_running || fail "the shortcut started no talvane.exe"
  APP_PID=$(program_pids | head -n1)
  APP_DIR=$INSTALL_DIR
}
program_running() { [ -n "$(program_pids)" ]; }

# start_program <folder> [args...]: talvane.exe of that folder, started in
# it (the base folder); its output in $WORK/app.log.
start_program() {
  local dir=$1
  shift
  launch_in "$dir" wine ./talvane.exe "$@"
  APP_DIR=$dir
}

# Asks the running program to quit (--quit), as the tray menu's Quit does,
# and waits until it has ended; fails when it does not.
# A program killed instead leaves Wine's tray in a state where every later
# icon of the session stays blank and deaf to clicks: the teardown quits
# it the same way before anything is killed.
quit_program() {
  [ -n "${APP_PID:-}" ] && kill -0 "$APP_PID" 2>/dev/null || return 0
  (cd "$APP_DIR" && exec wine ./talvane.exe --quit) >"$WORK/quit.log" 2>&1
  wait_for 15 process_gone "$APP_PID"
}

# Ends the program (Quit) and waits until its icon has left the tray.
stop_program() {
  [ -n "${APP_PID:-}" ] || return 0
  quit_program || fail "the program did not end on --quit"
  wait "$APP_PID" 2>/dev/null   # ours (start_program): reaped; else polled
  APP_PID=""
  wait_for 10 lv_wine_no_icons || fail "the tray icon stayed after the program ended"
}

# ---- the tray ----

# tray_icon_docked <window>: Wine's shell window of an icon sits in the tray
# host (trayer) as an embedded child.
tray_icon_docked() {
  local w=$1 parent i
  for i in 1 2 3; do
    parent=$(xwininfo -id "$w" -children 2>/dev/null | awk '/Parent window id/ { print $4 }')
    [ -n "$parent" ] || return 1
    xprop -id "$parent" WM_CLASS 2>/dev/null | grep -q '"trayer"' && return 0
    w=$parent
  done
  return 1
}

# tray_icon_drawn <window>: the icon shows a picture, not a blank square.
tray_icon_drawn() {
  import -window "$1" "$WORK/icon.png" 2>/dev/null &&
    [ "$(convert "$WORK/icon.png" -format '%k' info:)" -gt 1 ]
}

# The program's icon docked in the tray (the only icon of the session), in
# TRAY.
# The program docks a throw-away icon first and removes it once its own is
# docked: the one icon left is the program's.
one_tray_icon() { [ "$(wine_tray_icons | wc -l)" -eq 1 ]; }
wait_tray_icon() {
  wait_for 30 wine_tray_icons_docked || fail "no tray icon appeared"
  wait_for 10 one_tray_icon || fail "more than one tray icon stayed docked: $(wine_tray_icons | tr '\n' ' ')"
  TRAY=$(wine_tray_icons | head -n1)
  tray_icon_docked "$TRAY" || fail "the tray icon $TRAY is not inside the tray host"
}

# wait_tray_icon and then, since Wine sometimes docks an icon that stays
# blank and takes no clicks, docks it again until it is drawn (at most 5
# tries); for tests that click the icon.
wait_live_tray_icon() {
  local try
  wait_tray_icon
  for try in 1 2 3 4 5; do
    wait_for 2 tray_icon_drawn "$TRAY" && return 0
    note "the icon is blank: docking it again ($try)"
    wine_redock_tray_icons || fail "the tray host did not come back"
    wait_tray_icon
  done
  fail "the tray icon stayed blank"
}

# click_tray <button>: a real pointer move and click on the icon.
click_tray() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$TRAY")"
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) sleep 0.3 click "$1"
}

# The program's visible popup menu (its own window, not the shell's).
menu_window() {
  local w X Y WIDTH HEIGHT SCREEN
  for w in $(xdotool search --onlyvisible --classname talvane.exe 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$w")"
    if [ "$HEIGHT" -gt 40 ] && [ "$WIDTH" -lt 600 ]; then echo "$w"; return 0; fi
  done
  return 1
}

# open_menu: a click on the icon shows the menu (MENU). Wine's tray now and
# then leaves an icon deaf to clicks after a menu has closed; docking it
# again heals it.
open_menu() {
  local attempt
  for attempt in 1 2 3 4; do
    click_tray 1
    if wait_for 4 menu_window; then
      MENU=$(menu_window)
      return 0
    fi
    if [ "$attempt" -ge 2 ]; then
      note "no menu: docking the icon again"
      wine_redock_tray_icons || fail "the tray host did not come back"
      wait_live_tray_icon
    fi
  done
  fail "a click on the tray icon opened no menu"
}

# choose <key...>: the keys, typed into the open menu, choose a row.
choose() {
  keys_to "$MENU" "$@" Return
  wait_for 5 window_gone "$MENU" || fail "the menu stayed open after choosing with $*"
}

# clipboard_bmp <file>: the clipboard's picture as Wine offers it to X
# (image/bmp; there is no image/png); fails when there is none.
clipboard_bmp() {
  timeout 5 xclip -selection clipboard -t image/bmp -o >"$1" 2>/dev/null && [ -s "$1" ]
}

# ---- talking to the running program ----

# send_command <folder> <--command>: the running program of that folder runs
# the command (a second talvane.exe hands it over and ends).
send_command() {
  (cd "$1" && exec wine ./talvane.exe "$2") >"$WORK/command.log" 2>&1 ||
    fail "talvane.exe $2 failed (status $?)"
}

# The program's top-level window of that title (Wine names X windows after
# their Windows title and classes them after the program).
program_window() {
  local w
  for w in $(xdotool search --onlyvisible --classname talvane.exe 2>/dev/null); do
    [ "$(xdotool getwindowname "$w" 2>/dev/null)" = "$1" ] && { echo "$w"; return 0; }
  done
  return 1
}

# wait_window <seconds> <title>: WINDOW is then the program's window of that
# title.
wait_window() {
  wait_for "$1" program_window "$2" || return 1
  WINDOW=$(program_window "$2")
}

# keys_to <window> <key...>: the X focus to the window (Wine passes keys only
# to the window that has it; a popup menu is not managed, so the focus is
# set directly), then the keys.
keys_to() {
  local w=$1
  shift
  xdotool windowfocus "$w"
  sleep 0.3
  xdotool key --delay 80 "$@"
}

# A settings file in the program's base folder (the installation folder),
# written before the program starts: write_config <key> <value> ...
write_config() {
  {
    echo '<?xml version="1.0" encoding="UTF-8"?>'
    echo '<plist version="1.0"><dict><key>Preferences</key><dict>'
    while [ $# -ge 2 ]; do
      echo "<key>$1</key><string>$2</string>"
      shift 2
    done
    echo '</dict></dict></plist>'
  } >"$INSTALL_DIR/config.plist"
}

# ---- recordings ----

# Presses Start (the start dialog's focused default button) in WINDOW, the
# start dialog, and waits until a movie file appears.
press_start() {
  local before
  before=$(movie_count)
  keys_to "$WINDOW" Return
  wait_for 10 window_gone "$WINDOW" || fail "the start dialog did not close after Start"
  wait_for 15 more_movies_than "$before" || fail "Start began no recording (no movie file)"
}

# After a stop: the stop dialog is shown; Finish (its focused button) closes
# it.
finish_stop_dialog() {
  wait_window 30 "Stop Record" || fail "no stop dialog after the stop"
  keys_to "$WINDOW" Return
  wait_for 10 window_gone "$WINDOW" || fail "Finish did not close the stop dialog"
}

# X clients of the test's own on the Wine desktop's display, ended by the
# teardown: background <command...>.
background() {
  "$@" >>"$WORK/background.log" 2>&1 &
  local pid=$!
  on_cleanup "kill $pid 2>/dev/null; wait $pid 2>/dev/null"
  LAST_BACKGROUND=$pid
}

# A 1 kHz tone played into the default sink, whose monitor is the default
# input the program records, until the test ends.
play_tone() {
  ffmpeg -v error -f lavfi -i 'sine=frequency=1000:sample_rate=44100:duration=30' -ac 2 \
    "$WORK/tone.wav" || fail "cannot make the tone"
  background sh -c 'while paplay "$0"; do :; done' "$WORK/tone.wav"
}

# Moving content on part of the screen (bench/moving_content.c, built here):
# moving_content <period ms> <x> <y> <w> <h>.
moving_content() {
  gcc -O2 -o "$WORK/moving_content" "$LUMIVEX_SOURCE_DIR/bench/moving_content.c" -lX11 ||
    fail "cannot build moving_content"
  background "$WORK/moving_content" "$@"
}

# ---- another program ----

# The tests' own Windows helper (win_helper.c: posts messages, holds hot
# keys and files), built into $WORK/win_helper.exe.
build_win_helper() {
  x86_64-w64-mingw32-gcc-posix -O2 -municode -o "$WORK/win_helper.exe" \
    "$TESTS_WINDOWS/win_helper.c" -static -luser32 || fail "cannot build win_helper.exe"
}

# win_helper <name> <args...>: runs it to its end, its output in
# $WORK/<name>.log; the status is the helper's.
win_helper() {
  local name=$1
  shift
  win "$name" "$WORK/win_helper.exe" "$@"
}

# win_helper_background <name> <args...>: runs it until the test ends (or
# its own time is up, or it is ended by HELPER_PID), its output in
# $WORK/<name>.log; waits until it has said what it did (HELD, REFUSED, ...).
win_helper_background() {
  local name=$1
  shift
  wine "$WORK/win_helper.exe" "$@" >"$WORK/$name.log" 2>&1 &
  local pid=$!
  HELPER_PID=$pid
  on_cleanup "kill $pid 2>/dev/null; wait $pid 2>/dev/null"
  wait_for 30 grep -qE '^[A-Z]+' "$WORK/$name.log" || fail "win_helper $1 said nothing"
}

# The program's log (platform/win32/log_win32.cpp: the user's local
# application data).
PROGRAM_LOG="$USER_DIR/AppData/Local/$PRODUCT/talvane.log"

# mark_log: what the program logs from now on is what told_since_mark
# reads (the prefix's log also holds what earlier tests' programs logged).
mark_log() { LOG_MARK=$(cat "$PROGRAM_LOG" 2>/dev/null | wc -l); }
# The messages the program showed since mark_log, one per line.
told_since_mark() {
  tail -n +$((${LOG_MARK:-0} + 1)) "$PROGRAM_LOG" 2>/dev/null | tr -d '\r' | grep -a 'Message: ' || true
}
