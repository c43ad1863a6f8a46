#!/usr/bin/env bash
# The kind of session (X11 or Wayland) is decided in one place, the session
# dispatch platform/linux/session_linux.cpp, from the toolkit's display:
# - no other source asks for the kind of display (GDK_IS_X11_..., GDK_IS_WAYLAND_...)
#   or reads the variables that merely hint at it (WAYLAND_DISPLAY,
#   XDG_SESSION_TYPE, GDK_BACKEND), and nothing calls a session-kind function;
# - only the dispatch reaches into both x11/ and wayland/: neither of those
#   folders includes the other's files, and no other file includes theirs.
set -euo pipefail
root=${LUMIVEX_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
cd "$root"
dispatch=platform/linux/session_linux.cpp
status=0

sources() {
  find app tray capture ui engine settings platform -name '*.cpp' -o -name '*.h' | sort
}

asking=$(sources | grep -vx "$dispatch" |
  xargs grep -nE 'GDK_IS_(X11|WAYLAND)_|gdk_(x11|wayland)_display_get_type|WAYLAND_DISPLAY|XDG_SESSION_TYPE|GDK_BACKEND|Is(Wayland|X11)Session' \
  /dev/null || true)
if [ -n "$asking" ]; then
  echo "FAIL: outside $dispatch, code asks which kind of session it is:"
  sed 's/^/  /' <<<"$asking"
  status=1
fi

crossing=$( (grep -rnE '^#include "platform/wayland/' platform/x11 || true
  grep -rnE '^#include "platform/x11/' platform/wayland || true
  sources | grep -vE '^platform/(x11|wayland)/' | grep -vx "$dispatch" |
    xargs grep -nE '^#include "platform/(x11|wayland)/' /dev/null || true) )
if [ -n "$crossing" ]; then
  echo "FAIL: only $dispatch chooses between x11/ and wayland/, but these include their files:"
  sed 's/^/  /' <<<"$crossing"
  status=1
fi

[ "$status" = 0 ] && echo "the session is chosen in $dispatch alone"
exit $status
