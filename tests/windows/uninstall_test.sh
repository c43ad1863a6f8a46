#!/usr/bin/env bash
# The uninstaller (silent, /S) removes what the installer put there (the
# program, the delivered theme and profiles, the shortcut, the registration)
# and the program's autostart shortcut, and keeps what the user made:
# config.plist in the base folder, a profile file of their own, movies and
# snapshots, in the installation folder or in the user's Videos and Pictures.
source "$(dirname "$0")/lib.sh"
make_workdir

install_silently
kept=("$INSTALL_DIR/config.plist" "$INSTALL_DIR/Profiles/mine.cfg" "$INSTALL_DIR/Movie 1.mp4"
  "$INSTALL_DIR/Snapshots/Snapshot 1.bmp" "$MOVIE_DIR/Movie 2.mp4" "$SNAPSHOT_DIR/Snapshot 2.bmp")
for f in "${kept[@]}"; do
  mkdir -p "$(dirname "$f")"
  echo "made by the user" >"$f"
done

mkdir -p "$STARTUP_DIR"
cp "$SHORTCUT" "$STARTUP_DIR/$PRODUCT.lnk"   # as the program makes it: the same target

uninstall_silently
for f in "${kept[@]}"; do
  [ "$(cat "$f" 2>/dev/null)" = "made by the user" ] || fail "the uninstaller removed or changed $f"
done
for f in talvane.exe uninstall.exe Themes Profiles/profiles.cfg; do
  [ ! -e "$INSTALL_DIR/$f" ] || fail "the uninstaller left $f"
done
[ ! -e "$SHORTCUT" ] || fail "the uninstaller left the Start menu shortcut"
[ ! -e "$STARTUP_DIR/$PRODUCT.lnk" ] || fail "the uninstaller left the autostart shortcut"
! registry_key_exists || fail "the uninstaller left the uninstall key"
note "ok"
