#!/usr/bin/env bash
# The Debian package, built by cpack from the build folder's program: it is
# clean under lintian (the tags left are explained below), its desktop entry
# and AppStream metadata validate, it declares its libraries, apt installs it, its desktop entry
# (gtk-launch) starts the program, whose tray icon appears and which keeps
# config.plist in $XDG_CONFIG_HOME/lumivex; apt purges it and no file of
# the package is left.
#
# All of it happens in a throw-away root: the test runs itself again in a
# mount namespace of its own, where /usr, /etc and /var are overlays whose
# changes go to a temporary folder, so the machine's own files (and a copy
# of the package a developer installed) stay as they are. Needs root (apt,
# mounts); exits 77 (skipped, with the reason) where that cannot be had.
source "$(dirname "$0")/lib.sh"

PACKAGE=lumivex-screen-recorder
APP_ID=org.example.lumivex.ScreenRecorder
if [ -z "${LV_THROWAWAY_ROOT:-}" ]; then
  [ "$(id -u)" -eq 0 ] || { echo "needs root to install the package: skipped"; exit 77; }
  # Inside a chroot, whose root is no mount point, the namespace cannot be
  # made private; with shared mounts the overlays would reach the machine.
  if ! why=$(unshare --mount --propagation private true 2>&1); then
    echo "no private mount namespace here ($why): skipped"
    exit 77
  fi
  root=$(mktemp -d /tmp/lumivex-deb-root.XXXXXX)
  LV_THROWAWAY_ROOT=$root unshare --mount --propagation private bash "$0" "$@"
  status=$?
  rm -rf "$root"
  exit "$status"
fi
for d in usr etc var; do
  mkdir -p "$LV_THROWAWAY_ROOT/$d.changes" "$LV_THROWAWAY_ROOT/$d.work"
  mount -t overlay overlay -o "lowerdir=/$d,upperdir=$LV_THROWAWAY_ROOT/$d.changes,workdir=$LV_THROWAWAY_ROOT/$d.work" "/$d" ||
    { echo "no overlay over /$d in a mount namespace here: skipped"; exit 77; }
done
# A copy installed on the machine goes, here only.
if dpkg-query -W -f='${Status}' "$PACKAGE" 2>/dev/null | grep -q 'ok installed'; then
  note "$PACKAGE is installed on this machine: purged in the throw-away root"
  DEBIAN_FRONTEND=noninteractive dpkg --purge "$PACKAGE" >/dev/null || fail "dpkg could not purge the installed $PACKAGE"
fi

WORK=$(mktemp -d /tmp/lumivex-test.XXXXXX)
trap cleanup EXIT
export HOME="$WORK/home"
export XDG_CONFIG_HOME="$HOME/.config"
mkdir -p "$HOME/Videos" "$HOME/Pictures"

note "cpack"
started=$(date +%s)
(cd "$WORK" && cpack -G DEB -B "$WORK/pkg" --config "$LUMIVEX_BUILD_DIR/CPackConfig.cmake") \
  >"$WORK/cpack.log" 2>&1 || { cat "$WORK/cpack.log"; fail "cpack failed"; }
DEB=$(find "$WORK/pkg" -maxdepth 1 -name "${PACKAGE}_*.deb")
[ "$(wc -l <<<"$DEB")" -eq 1 ] && [ -n "$DEB" ] || fail "no single ${PACKAGE}_*.deb: $(ls "$WORK/pkg")"
[[ "$(basename "$DEB")" =~ ^${PACKAGE}_[0-9][0-9.]*_$(dpkg --print-architecture)\.deb$ ]] ||
  fail "unexpected package name $(basename "$DEB")"
note "$(basename "$DEB") built in $(($(date +%s) - started)) s"
dpkg-deb -f "$DEB" Depends | grep -q 'libwxgtk3.2' || fail "Depends lacks the libraries: $(dpkg-deb -f "$DEB" Depends)"

# Informational tags stay (no hardening flags in the build's compile options,
# a .comment section); an error or a warning fails.
lintian --fail-on error,warning "$DEB" >"$WORK/lintian.log" 2>&1 ||
  { cat "$WORK/lintian.log"; fail "lintian: $(head -3 "$WORK/lintian.log")"; }
cat "$WORK/lintian.log"
dpkg-deb -x "$DEB" "$WORK/tree"
desktop-file-validate "$WORK/tree/usr/share/applications/$APP_ID.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$WORK/tree/usr/share/metainfo/$APP_ID.metainfo.xml" || fail "appstreamcli validate"

note "apt install"
on_cleanup "apt-get purge -y -qq $PACKAGE >/dev/null 2>&1"
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$DEB" >"$WORK/apt.log" 2>&1 ||
  { cat "$WORK/apt.log"; fail "apt-get install failed"; }
dpkg-query -L "$PACKAGE" | sort >"$WORK/files"
grep -qx /usr/bin/talvane "$WORK/files" || fail "the package has no /usr/bin/talvane"

note "start through the desktop entry"
mkdir -p "$WORK/started-here"
(cd "$WORK/started-here" && exec gtk-launch "$APP_ID") >"$WORK/app.log" 2>&1 ||
  fail "gtk-launch could not start $APP_ID: $(cat "$WORK/app.log")"
wait_tray_icon
APP_PID=$(xdotool getwindowpid "$TRAY") || fail "the tray icon names no process"
exe=$(readlink "/proc/$APP_PID/exe")
[ "$exe" = /usr/bin/talvane ] || fail "the tray icon is not the installed program's: $exe"
sleep 1.5
quit_via_menu
! kill -0 "$APP_PID" 2>/dev/null || fail "the program did not end after Quit"
APP_PID=""
[ "$(stat -c %a "$XDG_CONFIG_HOME/lumivex/config.plist" 2>/dev/null)" = 600 ] ||
  fail "no config.plist of mode 600 in \$XDG_CONFIG_HOME/lumivex"

note "apt purge"
DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq "$PACKAGE" >>"$WORK/apt.log" 2>&1 ||
  { cat "$WORK/apt.log"; fail "apt-get purge failed"; }
left=$(while read -r f; do
  # Folders the package shares with others (/usr/share/icons/...) stay.
  [ -e "$f" ] && ! [ -d "$f" ] && echo "$f"
done <"$WORK/files")
[ -z "$left" ] || fail "files of the package are left: $left"
for d in /usr/share/lumivex /usr/share/doc/$PACKAGE; do [ ! -e "$d" ] || fail "$d is left"; done
note "ok"
