#!/usr/bin/env bash
# The source folders depend on each other one way only, and only platform/
# knows the operating system:
# - the folder graph drawn from the #include "<folder>/..." lines of the
#   sources has no cycle (printed, top folders first);
# - no X11, XCB, GDK/GTK, GLib, ALSA, JACK, POSIX-only or Windows header is
#   included outside platform/, nor in the files at the top of platform/ and
#   platform/gui/, which every OS shares (each OS has its folders: posix/,
#   linux/, x11/, wayland/, win32/, and gui/linux/, gui/win32/);
# - no folder outside platform/ reaches into an OS's folder of platform/;
# - the window-free layers stay off the toolkit's GUI library: engine/,
#   settings/ and platform/ outside platform/gui/ (the lv_platform library,
#   built against the toolkit's base alone) include no window, bitmap or
#   drawing header of the toolkit's and nothing of platform/gui/;
# - the engine reads no preference: nothing in engine/ includes a settings
#   header (a take's settings come in its RecordingRequest);
# - stitch/ includes the standard library, itself and the picture type only.
set -euo pipefail
root=${LUMIVEX_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
cd "$root"
folders=(app tray session capture ui recognize engine settings stitch platform)
status=0

edges=$(for from in "${folders[@]}"; do
  grep -rhoE '^#include "[a-z_]+/' "$from" --include=*.cpp --include=*.h 2>/dev/null |
    sed -E 's/#include "([a-z_]+)\//\1/' | sort -u |
    while read -r to; do
      [ "$to" = "$from" ] && continue
      printf '%s\n' "${folders[@]}" | grep -qx "$to" && echo "$from $to"
    done
done)
echo "folder includes (from to):"
sed 's/^/  /' <<<"$edges"
if ! order=$(tsort <<<"$edges" 2>"${TMPDIR:-/tmp}/layering.$$"); then :; fi
if grep -q loop "${TMPDIR:-/tmp}/layering.$$"; then
  echo "FAIL: the folders include each other in a cycle:"
  sed 's/^/  /' "${TMPDIR:-/tmp}/layering.$$"
  status=1
else
  echo "order: $(echo $order)"
fi
rm -f "${TMPDIR:-/tmp}/layering.$$"

system_headers='X11/|xcb/|gdk/|gtk/|glib|gio/|alsa/|jack/|pulse/|sys/|unistd\.h|fcntl\.h|dlfcn\.h|pthread\.h|signal\.h|spawn\.h|dirent\.h|pwd\.h|poll\.h|termios\.h|libgen\.h'
windows_headers='windows\.h|winuser\.h|wingdi\.h|winbase\.h|shlobj\.h|shellapi\.h|shobjidl\.h|objbase\.h|knownfolders\.h|dwmapi\.h|mmsystem\.h|shlwapi\.h|commctrl\.h|processthreadsapi\.h'
outside=$( (grep -rnE "^#include <($system_headers)" app tray session capture ui recognize engine settings stitch \
  --include=*.cpp --include=*.h; grep -rniE "^#include <($windows_headers)" app tray session capture ui recognize engine settings stitch \
  --include=*.cpp --include=*.h; grep -nE "^#include <($system_headers)" platform/*.cpp platform/*.h \
  platform/gui/*.cpp platform/gui/*.h; grep -niE "^#include <($windows_headers)" platform/*.cpp \
  platform/*.h platform/gui/*.cpp platform/gui/*.h) 2>/dev/null || true)
if [ -n "$outside" ]; then
  echo "FAIL: operating-system headers outside platform/'s OS folders:"
  sed 's/^/  /' <<<"$outside"
  status=1
fi
reaching=$(grep -rnE '^#include "platform/(gui/)?(posix|linux|x11|wayland|win32)/' app tray session capture ui recognize engine settings stitch \
  --include=*.cpp --include=*.h || true)
if [ -n "$reaching" ]; then
  echo "FAIL: code outside platform/ includes an OS's own platform files:"
  sed 's/^/  /' <<<"$reaching"
  status=1
fi
gui_headers='bitmap|bmpbndl|icon|image|imagpng|rawbmp|dc|dc[a-z]+|graphics|region|palette|colour|font|brush|pen|gdicmn|cursor|window|toplevel|nonownedwnd|frame|dialog|panel|control|sizer|app|evtloop|display|settings|menu|taskbar|notifmsg|msgdlg|clipbrd|dataobj|uiaction|artprov|statusbr'
guiless=$( (grep -rnE "^#include <wx/($gui_headers)\.h>" engine settings recognize platform --include=*.cpp --include=*.h |
  grep -v '^platform/gui/'; grep -rnE '^#include "platform/gui/' engine settings recognize platform --include=*.cpp \
  --include=*.h | grep -v '^platform/gui/') || true)
if [ -n "$guiless" ]; then
  echo "FAIL: engine/, settings/, recognize/ and lv_platform (platform/ outside gui/) use the toolkit's GUI:"
  sed 's/^/  /' <<<"$guiless"
  status=1
fi
engine_settings=$(grep -rnE '^#include "settings/' engine --include=*.cpp --include=*.h || true)
if [ -n "$engine_settings" ]; then
  echo "FAIL: the engine reads preferences itself (hand them over in the RecordingRequest):"
  sed 's/^/  /' <<<"$engine_settings"
  status=1
fi
# The stitcher is plain computation over pictures: the standard library, its
# own headers and the grabs' picture type, no toolkit, window or system.
foreign=$(grep -rnE '^#include' stitch --include=*.cpp --include=*.h 2>/dev/null |
  grep -vE '#include (<[a-z_]+>|"stitch/[a-z_]+\.h"|"platform/screen\.h")' || true)
if [ -n "$foreign" ]; then
  echo "FAIL: stitch/ includes more than the standard library and the picture type:"
  sed 's/^/  /' <<<"$foreign"
  status=1
fi
exit $status
