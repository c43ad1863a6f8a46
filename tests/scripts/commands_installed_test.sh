#!/usr/bin/env bash
# Every program that the scripts, tests and benchmarks start comes with a
# fresh Debian 12 machine once the install steps ran: its package is named
# by scripts/install-deps (or by the Windows tools' or the portal backend's
# install step), or is pulled in by one of those as apt installs them there
# (without recommendations), or is part of every Debian system (Essential,
# or of priority "required", as a debootstrap minbase system has it).
#
# The programs are read from the shell files (suite_commands.py) and found
# on this machine's PATH; their packages come from dpkg. What a fresh machine
# gets is apt's own answer for installing the lists onto an empty system
# (a simulation against an empty status file: nothing is installed).
set -euo pipefail
root=${LUMIVEX_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
work=$(mktemp -d /tmp/lv-commands.XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$root"

# The shell files of the project (with or without an extension) and the
# Python ones that start programs.
files=()
while IFS= read -r f; do
  case "$f" in
    *.sh | *.py) files+=("$f") ;;
    *.*) ;;
    *) head -1 "$f" | grep -qE '^#!.*(ba|da)?sh\b' && files+=("$f") ;;
  esac
done < <(find scripts tests bench fuzz .ci -type f | sort)

python3 "$root/tests/scripts/suite_commands.py" "${files[@]}" >"$work/words"

{
  scripts/install-deps --list --with-bench
  scripts/windows/install-tools --list
  scripts/build-portal-backend --list
} | sort -u >"$work/named"

# What apt installs for them on a machine that has nothing yet.
: >"$work/empty-status"
if ! apt-get -s -o Dir::State::status="$work/empty-status" -o Debug::NoLocking=1 \
    install --no-install-recommends $(cat "$work/named") >"$work/apt.out" 2>&1; then
  echo "FAIL: apt cannot install the packages the install steps name:"
  tail -20 "$work/apt.out"
  exit 1
fi
sed -n 's/^Inst \([^ ]*\) .*/\1/p' "$work/apt.out" | sed 's/:.*//' | sort -u >"$work/installed"
[ -s "$work/installed" ] || { echo "FAIL: apt simulated no installation (no package lists? apt-get update)"; exit 1; }

# Programs are looked up as a fresh Debian system's PATH finds them (this
# machine may have more, in /usr/local or a home folder, and put them first).
debian_path=/usr/sbin:/usr/bin:/sbin:/bin
lookup() { PATH=$debian_path type -P "$1"; }

# The names dpkg may know a program's file by: the file itself, either side
# of the merged /usr, and each link on its way to the real file (an
# alternative's).
names_of() {
  local path=$1 step seen=0
  while :; do
    printf '%s\n' "$path" "${path#/usr}" "/usr$path"
    step=$(readlink "$path") || break
    case "$step" in /*) path=$step ;; *) path=$(dirname "$path")/$step ;; esac
    seen=$((seen + 1))
    [ "$seen" -lt 10 ] || break
  done
}

part_of_every_system() {
  local fields
  fields=$(dpkg-query -W -f='${Essential} ${Priority}' "$1" 2>/dev/null) || return 1
  [[ "$fields" == yes* || "$fields" == *required ]]
}

# First the programs and where they are, then every file name asked of
# dpkg at once (one by one takes half a minute).
status=0
declare -A checked path_of
programs=()
while IFS=$'\t' read -r word where; do
  maybe=0
  if [[ "$word" == \?* ]]; then
    maybe=1
    word=${word#\?}
  fi
  [ -n "${checked[$word]:-}" ] && continue
  path=$(lookup "$word" || true)
  if [ -z "$path" ]; then
    [ "$maybe" = 1 ] && continue
    checked[$word]=1
    # A program not here (a benchmark's peer) passes when a package named
    # as it is among those the install steps name.
    grep -qxF "$word" "$work/named" && continue
    echo "FAIL: $word ($where) is not installed on this machine, and no install step names a package for it"
    status=1
    continue
  fi
  checked[$word]=1
  path_of[$word]=$path
  programs+=("$word"$'\t'"$where")
done <"$work/words"

for word in "${!path_of[@]}"; do names_of "${path_of[$word]}"; done | sort -u >"$work/names"
# "pkg[, pkg]: file"; diversions are said in lines of their own.
xargs -r -d '\n' dpkg-query -S <"$work/names" 2>/dev/null |
  grep -v '^diversion by ' | sed 's/, [^:]*//' >"$work/owners" || true
owner() {
  local name
  while IFS= read -r name; do
    awk -v f="$name" 'index($0, ": " f) && substr($0, index($0, ": ") + 2) == f {
      print substr($0, 1, index($0, ": ") - 1); found = 1; exit } END { exit !found }' \
      "$work/owners" && return 0
  done < <(names_of "$1")
  return 1
}

for entry in "${programs[@]}"; do
  word=${entry%%$'\t'*}
  where=${entry#*$'\t'}
  path=${path_of[$word]}
  if ! package=$(owner "$path"); then
    echo "FAIL: $word ($where) is $path, which no Debian package holds"
    status=1
    continue
  fi
  package=${package%%:*}  # pkgconf:amd64
  grep -qxF "$package" "$work/installed" && continue
  part_of_every_system "$package" && continue
  echo "FAIL: $word ($where) comes from the package $package, which no install step installs"
  status=1
done
[ "$status" = 0 ] && echo "every program the suite starts is installed by the install steps (${#checked[@]} programs)"
exit "$status"
