# Saying what a test does and found: notes, failures (with what the desktop's
# driver shows of the situation), faults collected to fail with at the end,
# and the desktop a test needs.

note() { echo "-- $*"; }

# fail <text>: the test fails with the text, followed by what the desktop's
# driver shows of the situation (its fail_report, on stderr), and ends.
fail() {
  echo "FAIL: $*" >&2
  if declare -F fail_report >/dev/null; then fail_report >&2; fi
  exit 1
}

# show_tail <title> <file> [<lines>]: the end of the file under a heading,
# when there is such a file (for fail_report).
show_tail() {
  [ -f "$2" ] || return 0
  echo "--- $1 (last lines):"
  tail -n "${3:-20}" "$2"
}

# Faults that do not stop the test at once (so that one run shows them all)
# are collected with problem <text>; check_problems fails with them.
PROBLEMS=()
problem() { echo "PROBLEM: $*" >&2; PROBLEMS+=("$*"); }
check_problems() { [ ${#PROBLEMS[@]} -eq 0 ] || fail "$(printf '%s; ' "${PROBLEMS[@]}")"; }

# near <a> <b> <tolerance>: |a-b| <= tolerance
near() { awk -v a="$1" -v b="$2" -v t="$3" 'BEGIN { d = a - b; if (d < 0) d = -d; exit !(d <= t) }'; }

# require_desktop <variable> <desktop>: the test needs the desktop whose
# environment file scripts/test names in that variable; without one it is
# skipped (ctest's SKIP_RETURN_CODE), with one it cannot read it fails.
require_desktop() {
  if [ -z "${!1:-}" ]; then
    echo "SKIP: no $2 desktop ($1 is not set; scripts/test starts one)"
    exit 77
  fi
  [ -r "${!1}" ] || { echo "FAIL: cannot read ${!1}" >&2; exit 1; }
}
