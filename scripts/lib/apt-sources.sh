# Source-package downloads that follow the machine's own apt set-up, for
# scripts that `source` this file. The archives come from the machine's apt
# sources (its mirror, its proxy settings in apt.conf), never from an address
# of ours, and the machine's apt configuration is left alone: the deb-src
# entries and the package lists live in a private folder.

# apt_src_write_parts <folder>: writes <folder>/src.sources and src.list, one
# deb-src entry for each archive the machine's sources name (deb822 stanzas
# and one-line entries alike).
apt_src_write_parts() {
  local parts=$1 list= folder= f
  eval "$(apt-config shell list Dir::Etc::SourceList/f folder Dir::Etc::SourceParts/d)"
  mkdir -p "$parts"
  for f in "$folder"*.sources; do
    [ -f "$f" ] || continue
    # A stanza of both types keeps one deb-src entry.
    sed -E 's/^Types:.*$/Types: deb-src/' "$f"
    echo
  done > "$parts/src.sources"
  for f in "$list" "$folder"*.list; do
    [ -f "$f" ] || continue
    sed -nE 's/^[[:space:]]*deb[[:space:]]+/deb-src /p' "$f"
  done > "$parts/src.list"
  if ! grep -q '^Types: deb-src' "$parts/src.sources" && ! [ -s "$parts/src.list" ]; then
    echo "no apt sources found in $list or $folder" >&2
    return 1
  fi
}

# apt_src_options <folder>: sets the array APT_SRC_OPTIONS to the apt-get
# options that use the entries in <folder>/parts (made by apt_src_write_parts)
# and keep the package lists in <folder>/lists instead of the machine's.
apt_src_options() {
  local dir
  mkdir -p "$1/lists/partial"
  dir=$(cd "$1" && pwd)  # apt reads relative folders as below its own
  : > "$dir/none.list"
  APT_SRC_OPTIONS=(-o APT::Sandbox::User=root -o "Dir::Etc::SourceList=$dir/none.list"
    -o "Dir::Etc::SourceParts=$dir/parts" -o "Dir::State::Lists=$dir/lists")
}

# apt_src_prepare <folder>: both of the above, then the source lists fetched.
# An archive without sources (a vendor's) does not stop the others; a
# package missing from all of them stops apt_src_download.
apt_src_prepare() {
  local dir=$1
  apt_src_write_parts "$dir/parts" || return 1
  apt_src_options "$dir"
  apt-get "${APT_SRC_OPTIONS[@]}" -qq update ||
    echo "some source lists could not be fetched; going on with the others" >&2
}

# apt_src_download <package>...: downloads the newest source of each package
# into the current folder (after apt_src_prepare). Some mirrors miss files of
# the security pool, so the release's own version is the fallback.
apt_src_download() {
  local release p
  release=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  for p in "$@"; do
    apt-get "${APT_SRC_OPTIONS[@]}" -qq source --download-only "$p" ||
      { [ -n "$release" ] &&
        apt-get "${APT_SRC_OPTIONS[@]}" -qq source --download-only "$p/$release"; } || return 1
  done
}
