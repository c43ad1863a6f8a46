#!/usr/bin/env bash
# The program is released under the GNU GPL, version 3 or later, and every
# file that says so agrees: COPYING holds the licence's text, the AppStream
# file names it in SPDX, the Debian copyright file is machine-readable and
# names it, the rights notice (--version, the About box) names it, and the
# Windows release packs the program's and the libraries' licences.
set -uo pipefail
root=${LUMIVEX_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
status=0
check() { "${@:2}" >/dev/null 2>&1 || { echo "FAIL: $1"; status=1; }; }

check "COPYING is not the GNU GPL version 3" cmp "$root/COPYING" /usr/share/common-licenses/GPL-3
check "the AppStream file does not name GPL-3.0-or-later" \
  grep -q '<project_license>GPL-3.0-or-later</project_license>' \
  "$root/packaging/org.example.lumivex.ScreenRecorder.metainfo.xml"
copyright="$root/packaging/debian/copyright"
check "the Debian copyright file is not in the machine-readable format" \
  grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$copyright"
check "the Debian copyright file does not license the files under GPL-3+" \
  grep -qx 'License: GPL-3+' "$copyright"
check "the Debian copyright file points elsewhere than the licence's text" \
  grep -q '/usr/share/common-licenses/GPL-3' "$copyright"
check "the rights notice does not name the licence" \
  grep -q '^set(LUMIVEX_NOTICE ".*GNU GPL, version 3 or later")' "$root/CMakeLists.txt"
check "the Windows release does not pack the program's licence" \
  grep -q 'cp "$root/COPYING" "$stage/COPYING.txt"' "$root/scripts/build-windows"
for lib in ffmpeg x264 lame libvpx opus libvorbis libogg libtheora wxwidgets3.2 portaudio19 libpng1.6 expat libyuv; do
  check "the Windows release packs no licence of $lib" grep -q "\[$lib\]=\"" "$root/scripts/build-windows"
done
[ "$status" = 0 ] && echo "the licence is named alike everywhere"
exit "$status"
