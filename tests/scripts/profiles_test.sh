#!/usr/bin/env bash
# The delivered profiles.cfg is what data/tools/make_profiles.py writes, so
# that a change made to one is never lost by the next run of the other; and
# every video profile starts at the source's own size ("Source", also among
# its choices).
set -uo pipefail
root=${LUMIVEX_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

python3 "$root/data/tools/make_profiles.py" "$work/profiles.cfg" || { echo "FAIL: the generator did not run"; exit 1; }
if ! diff -u "$root/data/Profiles/profiles.cfg" "$work/profiles.cfg" >"$work/diff"; then
  echo "FAIL: make_profiles.py does not write the delivered profiles.cfg:"
  head -40 "$work/diff"
  status=1
fi

python3 - "$root/data/Profiles/profiles.cfg" <<'PY' || status=1
import sys
import xml.etree.ElementTree as ET

def entries(d):
    kids = list(d)
    return {kids[i].text: kids[i + 1] for i in range(0, len(kids) - 1, 2) if kids[i].tag == "key"}

top = entries(ET.parse(sys.argv[1]).getroot()[0])
bad = []
for key, prof in entries(top["Common Video"]).items():
    size = entries(entries(entries(prof)["Parameter"])["Video"])["s"]
    par = entries(size)
    options = [o.text for o in par["options"]]
    if par["default"].text != "Source" or "Source" not in options:
        bad.append("%s starts at %s (choices %s)" % (key, par["default"].text, " ".join(options)))
if bad:
    print("FAIL: profiles that do not start at the source's size: " + "; ".join(bad))
    sys.exit(1)
PY
[ "$status" = 0 ] && echo "profiles.cfg is the generator's, every profile starting at the source's size"
exit $status
