#!/usr/bin/env bash
# The delivered profiles are what their generator writes: an edit made to
# profiles.cfg by hand would be undone the next time someone runs it.
set -uo pipefail
root=${LUMIVEX_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$root/data/tools/make_profiles.py" "$work/profiles.cfg" || { echo "FAIL: make_profiles.py"; exit 1; }
if ! diff -u "$root/data/Profiles/profiles.cfg" "$work/profiles.cfg"; then
  echo "FAIL: data/Profiles/profiles.cfg differs from what data/tools/make_profiles.py writes"
  exit 1
fi
echo "ok: profiles.cfg is the generator's"
