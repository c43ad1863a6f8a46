#!/usr/bin/env bash
# Source packages are fetched from the archives the machine's apt names, so
# that a mirror or a caching proxy in the machine's sources is used: given
# sources of both forms that name such archives (local folders here, which
# apt reads as it reads any host), the private source list asks those (and
# no other) for source indexes only. And no script names an archive of its
# own.
set -euo pipefail
root=${LUMIVEX_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
work=$(mktemp -d /tmp/lv-apt-sources.XXXXXX)
trap 'rm -rf "$work"' EXIT
status=0

mkdir -p "$work/etc/sources.list.d"
mirror="file:$work/mirror" proxy="file:$work/proxy"
cat > "$work/etc/sources.list.d/mirror.sources" <<SRC
Types: deb
URIs: $mirror/debian
Suites: bookworm bookworm-updates
Components: main

Types: deb deb-src
URIs: $mirror/debian-security
Suites: bookworm-security
Components: main
SRC
echo "deb [arch=amd64] $proxy/debian bookworm contrib" > "$work/etc/sources.list"
echo "deb file:$work/other/debian bookworm main" > "$work/etc/sources.list.d/off.list.disabled"
cat > "$work/apt.conf" <<CONF
Dir::Etc::SourceList "$work/etc/sources.list";
Dir::Etc::SourceParts "$work/etc/sources.list.d";
CONF

# Every index apt would fetch, apart from the release files.
asked=$(APT_CONFIG="$work/apt.conf" bash -c '
  source "$1/scripts/lib/apt-sources.sh"
  apt_src_write_parts "$2/private/parts"
  apt_src_options "$2/private"
  apt-get "${APT_SRC_OPTIONS[@]}" -o Debug::NoLocking=1 --print-uris update' _ "$root" "$work" |
  grep -o "^'[^']*'" | tr -d "'" | grep -v 'Release$' | sort)
expected="$mirror/debian-security/dists/bookworm-security/main/source/Sources.xz
$mirror/debian/dists/bookworm-updates/main/source/Sources.xz
$mirror/debian/dists/bookworm/main/source/Sources.xz
$proxy/debian/dists/bookworm/contrib/source/Sources.xz"
if [ "$asked" != "$expected" ]; then
  echo "FAIL: the private source list asks for"
  sed 's/^/  /' <<<"$asked"
  echo "instead of"
  sed 's/^/  /' <<<"$expected"
  status=1
fi

fixed=$(grep -rnE '[a-z]+://' "$root/scripts" || true)
if [ -n "$fixed" ]; then
  echo "FAIL: scripts name archives of their own:"
  sed 's/^/  /' <<<"$fixed"
  status=1
fi
[ "$status" = 0 ] && echo "source lists follow the machine's apt sources"
exit "$status"
