#!/usr/bin/env bash
# A tray picture that does not read (cut short, a bad checksum, not a PNG at
# all, a header that claims an absurd size) counts as missing: the user is
# told "StatusItem-StatusItem:skin lost" and the program ends with status 0,
# saving nothing; the toolkit never shows a dialog of its own.
source "$(dirname "$0")/lib.sh"

# damage <kind> <picture>: rewrites the picture as the damaged kind.
damage() {
  python3 - "$1" "$2" <<'PY'
import struct, sys, zlib
kind, path = sys.argv[1], sys.argv[2]
data = open(path, 'rb').read()
if kind == 'truncated':
    data = data[:len(data) // 2]
elif kind == 'bad-crc':
    data = data[:29] + bytes(b ^ 0xFF for b in data[29:33]) + data[33:]  # the header's checksum
elif kind == 'not-png':
    data = b'not a picture\n'
elif kind == 'absurd-header':
    header = b'IHDR' + struct.pack('>IIBBBBB', 100000000, 100000000, 8, 6, 0, 0, 0)
    data = data[:8] + struct.pack('>I', 13) + header + struct.pack('>I', zlib.crc32(header)) + data[33:]
open(path, 'wb').write(data)
PY
}

# The windows the program shows, by name.
window_names() {
  local w
  for w in $(xdotool search --onlyvisible --classname talvane 2>/dev/null); do
    xdotool getwindowname "$w" 2>/dev/null
  done
}

for kind in truncated bad-crc not-png absurd-header; do
  make_workdir
  damage "$kind" "$WORK/Themes/default/StatusItem.png"
  start_app
  wait_message_box 15 "$kind: nothing said about the damaged picture"
  grep -q 'StatusItem-StatusItem:skin lost' "$WORK/app.log" || fail "$kind: the message does not name the picture"
  others=$(window_names | grep -vx 'Message' || true)
  [ -z "$others" ] || fail "$kind: other windows beside the message: $others"
  dismiss_message_box
  wait_app_exit 10 || fail "$kind: the program did not end after the message"
  [ "$APP_STATUS" -eq 0 ] || fail "$kind: exit status $APP_STATUS, expected 0"
  [ ! -f "$WORK/config.plist" ] || fail "$kind: config.plist was written although nothing may be saved"
  ! grep -qi 'assert' "$WORK/app.log" || fail "$kind: the toolkit asserted: $(grep -i -m1 assert "$WORK/app.log")"
  note "$kind: told as missing"
  cleanup
  trap - EXIT
done
note "ok"
