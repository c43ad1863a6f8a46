#!/usr/bin/env bash
# Builds the libFuzzer harnesses with clang (address and undefined-behaviour
# sanitizers) into their own build folder and runs each for a while, on its
# checked-in seed corpus (fuzz/corpus/<harness>/, never written to) plus a
# working corpus in the build folder. Exits non-zero when the build fails or
# a harness finds a failing input; that input is kept in
# <build>/artifacts/<harness>/ and the end of the run's log is printed.
#
# Usage: fuzz/run.sh [-t SECONDS] [-s SEED -r RUNS] [-b BUILD_DIR] [--build-only] [HARNESS...]
#   SECONDS    per harness (default 20, or $LUMIVEX_FUZZ_SECONDS)
#   SEED RUNS  a repeatable run: that many inputs from that seed (the test
#              suite's gate; the time still caps it)
#   BUILD_DIR  default build-fuzz/ in the checkout
#   HARNESS    plist profiles theme hotkeys encoded_text (default: all)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${LUMIVEX_FUZZ_SECONDS:-20}
build="$root/build-fuzz"
build_only=0
seed=""
runs=""
all=(plist profiles theme hotkeys encoded_text)
chosen=()
while [ $# -gt 0 ]; do
  case "$1" in
    -t) seconds=$2; shift 2 ;;
    -s) seed=$2; shift 2 ;;
    -r) runs=$2; shift 2 ;;
    -b) build=$2; shift 2 ;;
    --build-only) build_only=1; shift ;;
    -h|--help) sed -n '2,15p' "$0"; exit 0 ;;
    *) chosen+=("$1"); shift ;;
  esac
done
[ ${#chosen[@]} -gt 0 ] || chosen=("${all[@]}")

if ! command -v clang++ >/dev/null; then
  echo "fuzz: clang++ is missing (scripts/install-deps --with-tests installs it)" >&2
  exit 1
fi
# Configure and build at most one at a time: ctest may run several harness
# tests, and each of them makes sure the build is there.
mkdir -p "$build"
exec 9>"$build/.lock"
flock 9
cmake -S "$root/fuzz" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$build/configure.log" ||
  { cat "$build/configure.log"; exit 1; }
cmake --build "$build" -j2 >"$build/build.log" 2>&1 || { tail -50 "$build/build.log"; exit 1; }
flock -u 9
[ "$build_only" = 1 ] && exit 0

failed=0
for harness in "${chosen[@]}"; do
  binary="$build/${harness}_fuzzer"
  [ -x "$binary" ] || { echo "fuzz: no harness named $harness" >&2; exit 2; }
  corpus="$build/corpus/$harness"
  artifacts="$build/artifacts/$harness"
  log="$build/$harness.log"
  mkdir -p "$corpus" "$artifacts"
  repeatable=()
  if [ -n "$seed" ]; then
    # Only the checked-in corpus: a working corpus left by earlier runs
    # would make the run differ from one machine to the next.
    repeatable=(-seed="$seed" ${runs:+-runs="$runs"})
    corpus=$(mktemp -d)
  fi
  # Inputs up to 16 KiB; a run that needs more than 10 s or 2 GiB is a failure too.
  if "$binary" -max_total_time="$seconds" -max_len=16384 -timeout=10 -rss_limit_mb=2048 "${repeatable[@]}" \
      -artifact_prefix="$artifacts/" "$corpus" "$root/fuzz/corpus/$harness" >"$log" 2>&1; then
    echo "fuzz: $harness: $(grep -E '^Done [0-9]+ runs' "$log" | tail -1)"
  else
    echo "fuzz: $harness FAILED; failing input in $artifacts/, log $log:"
    tail -40 "$log"
    failed=1
  fi
done
exit $failed
