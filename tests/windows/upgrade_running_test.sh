#!/usr/bin/env bash
# Installing over an installation whose program runs: the installer asks the
# running program to quit (--quit), waits until talvane.exe can be replaced
# and replaces it (once /S said 0 and left the old program running). When
# talvane.exe cannot be replaced (another program holds it), nothing
# changes and /S ends with status 2. A Profiles\profiles.cfg the user
# changed is kept, with the delivered one beside it as profiles.cfg.new; an
# unchanged one is replaced; the uninstaller keeps a changed one too.
source "$(dirname "$0")/lib.sh"
make_workdir

DELIVERED="$LUMIVEX_SOURCE_DIR/data/Profiles/profiles.cfg"
PROFILES="$INSTALL_DIR/Profiles/profiles.cfg"
OLD_MARK="lumivex test: the copy installed before"

install_silently
build_win_helper
# The copy installed first carries a mark at its end (a program runs with
# bytes after its image), so that the one installed later is told apart.
printf '%s' "$OLD_MARK" >>"$INSTALL_DIR/talvane.exe"
start_program "$INSTALL_DIR"
wait_tray_icon

note "upgrade while it runs"
win upgrade "$SETUP" /S || fail "the installer failed over the running program (status $?)"
wait_for 15 sh -c '! kill -0 "$0" 2>/dev/null' "$APP_PID" || fail "the running program was not asked to quit"
wait "$APP_PID" 2>/dev/null
APP_PID=""
! grep -q "$OLD_MARK" "$INSTALL_DIR/talvane.exe" || fail "the installer reported success and kept the old program"
wait_for 10 lv_wine_no_icons || fail "the old program's tray icon stayed"
start_program "$INSTALL_DIR"
wait_tray_icon
stop_program

note "a program that cannot be replaced"
win_helper_background holder hold "$INSTALL_DIR_WIN\\talvane.exe" 170
grep -q '^HELD' "$WORK/holder.log" || fail "could not hold talvane.exe: $(cat "$WORK/holder.log")"
printf '%s' "changed by the user" >>"$PROFILES"
cp "$PROFILES" "$WORK/changed.cfg"
win held "$SETUP" /S
status=$?
[ "$status" -ne 0 ] || fail "the installer reported success while talvane.exe could not be replaced"
note "status $status"
cmp -s "$PROFILES" "$WORK/changed.cfg" || fail "the failed installation changed profiles.cfg"
[ ! -e "$INSTALL_DIR/Profiles/profiles.cfg.new" ] || fail "the failed installation installed profiles.cfg.new"
kill "$HELPER_PID" 2>/dev/null
wait "$HELPER_PID" 2>/dev/null

note "profiles.cfg changed by the user"
win changed "$SETUP" /S || fail "the installer failed (status $?)"
cmp -s "$PROFILES" "$WORK/changed.cfg" || fail "the installer overwrote the user's profiles.cfg"
cmp -s "$INSTALL_DIR/Profiles/profiles.cfg.new" "$DELIVERED" ||
  fail "the delivered profiles are not beside the user's as profiles.cfg.new"

note "profiles.cfg as delivered again"
cp "$DELIVERED" "$PROFILES"
win unchanged "$SETUP" /S || fail "the installer failed (status $?)"
cmp -s "$PROFILES" "$DELIVERED" || fail "the delivered profiles.cfg was not installed"
[ ! -e "$INSTALL_DIR/Profiles/profiles.cfg.new" ] || fail "profiles.cfg.new stayed beside an unchanged profiles.cfg"

note "the uninstaller keeps a changed one"
printf '%s' "changed by the user" >>"$PROFILES"
cp "$PROFILES" "$WORK/changed.cfg"
uninstall_silently
cmp -s "$PROFILES" "$WORK/changed.cfg" || fail "the uninstaller removed or changed the user's profiles.cfg"
[ ! -e "$INSTALL_DIR/talvane.exe" ] || fail "the uninstaller left talvane.exe"
note "ok"
