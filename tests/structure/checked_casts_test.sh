#!/usr/bin/env bash
# Down-casts are checked with dynamic_cast, never with wxDynamicCast: that
# macro static_casts the pointer to the asked-for class before it looks at
# the object, which is undefined behaviour (UBSan reports it) exactly when the
# object is of another class, the case the check is there for.
set -euo pipefail
root=${LUMIVEX_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
cd "$root"
found=$(grep -rnE '\bwxDynamicCast\b' app tray capture ui engine settings platform \
  --include=*.cpp --include=*.h || true)
if [ -n "$found" ]; then
  echo "FAIL: wxDynamicCast (use dynamic_cast):"
  sed 's/^/  /' <<<"$found"
  exit 1
fi
echo "no wxDynamicCast"
