# The GNOME tests' driver: GNOME Shell's desktop, which scripts/test started
# (scripts/gnome-desktop.sh; LUMIVEX_GNOME_ENV names its environment file).
# Each test runs the real program as that desktop's user from a private copy
# of the output folder with a private HOME (tests/lib/compositor_session.sh);
# here is what is GNOME's own. The tray's host is GNOME Shell's AppIndicator
# extension; windows, input and screen pictures go through the shell itself
# (shell.py: org.gnome.Shell.Eval and Screenshot, which the desktop's test
# extension allows), since mutter places windows itself and has no wlroots
# protocols.

set -u
: "${LUMIVEX_OUTPUT_DIR:?run through ctest}"
WORK=""
TEST_NAME=$(basename "$0" .sh)
source "$(dirname "${BASH_SOURCE[0]}")/../lib/common.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../lib/compositor_session.sh"
use_session LUMIVEX_GNOME_ENV GNOME "${LUMIVEX_GNOME_USER:-lumivex-gn}"
FAILED_PICTURE=lumivex-gn-failed
# One look at the windows is a call into the shell, slow under load: waits
# on them count the clock.
SLOW_WINDOWS=1
# A test that starts the program again reads both runs' output.
APP_LOG_APPEND=1

# shell_js <JavaScript>: its value, evaluated inside GNOME Shell.
shell_js() { as_session python3 "$WORK/shell.py" "$1"; }
screen_shot() { as_session python3 "$WORK/shell.py" shot "$1"; }  # screen_shot <file.png>
screen_picture() { screen_shot "$1"; }

# windows: one line per window: pid, app_id, x, y, width, height (the frame,
# without shadows), focused (0/1), title.
windows() {
  shell_js 'global.get_window_actors().map(a => { const w = a.meta_window, r = w.get_frame_rect();
    return [w.get_pid(), w.get_wm_class() || "-", r.x, r.y, r.width, r.height, w.has_focus() ? 1 : 0,
            w.get_title()].join(" "); }).join("\n")'
}

# close_windows <awk condition on the windows columns>: asks the windows to
# close, as their close button does.
close_windows() {
  local pid title
  windows | awk "$1" | while read -r pid _ _ _ _ _ _ title; do
    shell_js "global.get_window_actors().map(a => a.meta_window)
      .filter(w => w.get_pid() == $pid && w.get_title() == $(jq -Rn --arg t "$title" '$t'))
      .forEach(w => w.delete(global.get_current_time())); ''" >/dev/null
  done
}

# not_responding: mutter has judged a window unresponsive (GNOME Shell then
# dims it and puts its "not responding" dialog on it).
not_responding() {
  [ "$(shell_js 'let n = 0; const walk = a => { if ((a.style_class || "").includes("close-dialog")) n++;
    a.get_children().forEach(walk); }; walk(global.stage); n')" != 0 ]
}

# Makes $WORK with the helpers (the shell's tools, the content window, the
# tray watcher for the menu's timing) and a private HOME; SCREEN_W and
# SCREEN_H are the monitor's size.
make_workdir() {
  local here
  here=$(dirname "${BASH_SOURCE[0]}")
  make_session_workdir lumivex-gn-test "$here/shell.py" "$here/../wayland/sni_watcher.py" \
    "$here/../wayland/content_window.py"
  APP_LOG="$WORK/home/.local/state/lumivex/talvane.log"
  trap gnome_cleanup EXIT
  read -r SCREEN_W SCREEN_H < <(shell_js 'const r = global.display.get_monitor_geometry(0); r.width + " " + r.height')
  [ -n "${SCREEN_H:-}" ] || fail "cannot ask the shell (org.gnome.Shell.Eval) for the screen's size"
}

# A portal dialog a failed test left open would stand in the next test's
# way, and the program may wait for its answer before it can end: it is
# cancelled first.
gnome_cleanup() {
  close_windows '$2 == "xdg-desktop-portal-gnome"' 2>/dev/null
  cleanup
}

# ---- input (a virtual pointer of the shell's own seat) ----

INPUT_JS='const Clutter = imports.gi.Clutter, GLib = imports.gi.GLib;
  const seat = Clutter.get_default_backend().get_default_seat();
  if (!global._lvPtr) global._lvPtr = seat.create_virtual_device(Clutter.InputDeviceType.POINTER_DEVICE);
  const now = () => GLib.get_monotonic_time();
  const click = (x, y) => { global._lvPtr.notify_absolute_motion(now(), x, y);
    global._lvPtr.notify_button(now(), 1, Clutter.ButtonState.PRESSED);
    global._lvPtr.notify_button(now(), 1, Clutter.ButtonState.RELEASED); };
  const clickActor = a => { const [x, y] = a.get_transformed_position(), [w, h] = a.get_transformed_size();
    click(x + w / 2, y + h / 2); };'

click_at() { shell_js "$INPUT_JS click($1, $2); ''" >/dev/null || fail "cannot click at $1,$2"; }  # click_at X Y

# ---- the tray: the program's item in GNOME Shell's top bar ----

# wait_tray_item [seconds]: the AppIndicator extension shows an item of the
# program (of APP_PID: one of a program that ended may linger for a moment)
# in the top bar; sets TRAY_KEY, its name there ("appindicator-<bus
# name>@<path>").
wait_tray_item() {
  wait_for --clock "${1:-15}" program_tray_item || fail "GNOME Shell shows no tray item of the program"
}
program_tray_item() {
  local key name pid
  for key in $(shell_js 'Object.keys(Main.panel.statusArea).filter(k => k.startsWith("appindicator-")).join(" ")'); do
    name=${key#appindicator-}
    name=${name%%@*}
    pid=$(as_session busctl --user call org.freedesktop.DBus / org.freedesktop.DBus \
      GetConnectionUnixProcessID s "$name" 2>/dev/null | awk '{ print $2 }')
    if [ "$pid" = "$APP_PID" ]; then
      TRAY_KEY=$key
      return 0
    fi
  done
  return 1
}

tray_js() {  # tray_js <JavaScript with `ind`, the item's button in the top bar>
  shell_js "$INPUT_JS const ind = Main.panel.statusArea[$(jq -Rn --arg k "$TRAY_KEY" '$k')];
    if (!ind) throw new Error('the tray item is gone'); $1"
}

# tray_labels: the labels of the item's menu as the shell shows them.
tray_labels() { tray_js 'ind.menu._getMenuItems().filter(i => i.label).map(i => i.label.text).join("\n")'; }

# tray_click <label>: opens the item's menu with the pointer, as a user
# does, and clicks the entry.
tray_click() {
  TRAY_STATE=""
  wait_for --clock 10 tray_click_step "$(jq -Rn --arg l "$1" '$l')"
  case $TRAY_STATE in
    clicked) return 0 ;;
    broken) fail "cannot use the tray item: $(cat "$WORK/tray.err" 2>/dev/null)" ;;
  esac
  fail "the tray menu has no entry \"$1\" (it has: $(tray_labels | tr '\n' '|'))"
}
# One step of tray_click (the label as a JavaScript string): opens the menu
# or clicks the entry. TRAY_STATE says what it did: "opening", "missing"
# (the menu has no such entry yet), "clicked", or "broken" (the shell could
# not be asked; why is in $WORK/tray.err), which ends the wait.
tray_click_step() {
  TRAY_STATE=$(tray_js "const it = ind.menu._getMenuItems().find(i => i.label && i.label.text == $1);
    if (!ind.menu.isOpen) { clickActor(ind); 'opening'; }
    else if (!it) 'missing';
    else { clickActor(it); 'clicked'; }" 2>"$WORK/tray.err") || { TRAY_STATE=broken; return 0; }
  [ "$TRAY_STATE" = clicked ]
}

# menu_seconds: how long the program takes to hand its menu to a host
# (dbusmenu GetLayout, through sni_watcher.py) in seconds, "over 4" when it
# does not answer within 4 s.
menu_seconds() {
  local t0 t1
  t0=$(date +%s.%N)
  as_session timeout 4 python3 "$WORK/sni_watcher.py" labels >/dev/null 2>&1 || { echo "over 4"; return; }
  t1=$(date +%s.%N)
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.2f", b - a }'
}

# ---- recording ----

# Every recording begins in the start dialog, titled with its command; its
# "Start" button is at the bottom right.
press_start() {  # press_start <dialog title>
  local x y w h title
  wait_app_dialog 10 300 "$1" || fail "no start dialog \"$1\" (focused: $(app_window 300))"
  read -r x y w h title <<<"$DIALOG"
  note "start dialog: $DIALOG"
  sleep 0.3
  click_at $((x + w - 83)) $((y + h - 39))
}

# share_dialog: "x y w h" of GNOME's "Screen Share" dialog (of
# xdg-desktop-portal-gnome) when it is open.
share_dialog() {
  windows | awk '$2 == "xdg-desktop-portal-gnome" && $8 == "Screen" && $9 == "Share" { print $3, $4, $5, $6; f = 1; exit }
    END { exit !f }'
}
wait_share_dialog() {  # wait_share_dialog <seconds>
  wait_for "$1" share_dialog || fail "GNOME's \"Screen Share\" dialog did not open"
  sleep 0.5  # it is mapped before its contents are laid out
}

# answer_share_dialog: selects the (only) monitor, leaves "Remember this
# selection" on (turns it on when it is not) and presses Share. The places
# are those of the dialog's layout for one monitor.
answer_share_dialog() {
  local x y w h remember
  read -r x y w h < <(share_dialog) || fail "GNOME's \"Screen Share\" dialog is not open"
  note "share dialog: $x $y $w $h"
  click_at $((x + w / 2)) $((y + 176))
  screen_shot "$WORK/share.png" || fail "cannot take a picture of the screen"
  remember=$(colour_of "$WORK/share.png" "8x8+$((x + 162))+$((y + 119))")
  note "\"Remember this selection\" box: $remember"
  # Ticked, the box is blue.
  if ! awk -v c="$remember" 'BEGIN { split(c, v, " "); exit !(v[3] > v[1] + 80) }'; then
    click_at $((x + 166)) $((y + 123))
  fi
  click_at $((x + w - 48)) $((y + 23))
  wait_for 5 eval '! share_dialog' || fail "GNOME's \"Screen Share\" dialog did not close after Share"
}

# "Stop Record" from the menu, then waits for the stop dialog and closes it.
stop_recording() {
  tray_click "Stop Record"
  wait_app_dialog 20 300 "Stop Record" || fail "the recording did not finish: no stop dialog"
  close_windows "\$1 == $APP_PID"
  wait_for 5 no_app_window || fail "the stop dialog did not close"
}

# Quit from the menu; the program must end, and must have had no complaint
# from GTK on the way.
quit_via_menu() {
  tray_click "Quit"
  wait_app_exit_without_gtk_criticals 15
}

# ---- screen content ----

# start_content: content_window.py as wide as the screen (red or blue left
# half, green right half) under the top bar, which stays usable (a full
# screen window would hide it and with it the tray).
start_content() {
  content_window "$SCREEN_W" "$SCREEN_H" || fail "the content window does not span the screen: $(windows)"
}
content_placed() {
  windows | awk -v pid="$CONTENT_PID" -v sw="$SCREEN_W" '$1 == pid && $3 == 0 && $5 == sw { f = 1 } END { exit !f }'
}

# assert_content_frame <movie> <seconds>: the frame at that time shows the
# content across the screen: red or blue at a quarter and three eighths of
# its width, green at five eighths and three quarters (where a dialog left
# in the middle of the screen would show).
assert_content_frame() {
  local fw fh at colour
  frame_at "$1" "$2" "$WORK/frame.png"
  fw=$FRAME_W fh=$FRAME_H
  for at in 2 3 5 6; do
    colour=$(colour_of "$WORK/frame.png" "$((fw / 16))x$((fh / 8))+$((fw * at / 8 - fw / 32))+$((fh / 2 - fh / 16))")
    note "frame at ${2}s (${fw}x${fh}), $at/8 of its width: $colour"
    if [ "$at" -lt 4 ]; then
      colour_near "$colour" "$RED" 30 || colour_near "$colour" "$BLUE" 30 ||
        problem "the frame at ${2}s is $colour at $at/8 of its width, neither red ($RED) nor blue ($BLUE)"
    else
      colour_near "$colour" "$GREEN" 30 ||
        problem "the frame at ${2}s is $colour at $at/8 of its width, not green ($GREEN)"
    fi
  done
}

# permission <table> <id> <app permission...>: sets an entry of the
# desktop's permission store for unsandboxed programs (app id ""), as the
# portals' own dialogs do; no permissions deletes the entry.
permission() {
  local table=$1 id=$2
  shift 2
  if [ $# -eq 0 ]; then
    as_session gdbus call --session -d org.freedesktop.impl.portal.PermissionStore \
      -o /org/freedesktop/impl/portal/PermissionStore \
      -m org.freedesktop.impl.portal.PermissionStore.DeletePermission "$table" "$id" '' >/dev/null
  else
    as_session gdbus call --session -d org.freedesktop.impl.portal.PermissionStore \
      -o /org/freedesktop/impl/portal/PermissionStore \
      -m org.freedesktop.impl.portal.PermissionStore.SetPermission "$table" true "$id" '' \
      "[$(printf "'%s'," "$@" | sed 's/,$//')]" >/dev/null
  fi
}
