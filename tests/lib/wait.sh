# Waiting: the one poll loop of the tests and of the desktops they run on.
# Sourced by tests/lib/common.sh, by the desktops' scripts (scripts/lib/) and,
# copied beside them, by the Wayland desktops' session scripts.
#
# wait_for [--every <ms>] [--clock] [--while <pid>] <seconds> <command...>
#   Runs the command (its output dropped) until it succeeds: 0 when it did,
#   1 when the time is up. It tries every 100 ms unless --every says
#   otherwise, and the time counts tries (seconds times tries a second): a
#   command that is slow under load gets as many tries as on an idle
#   machine. --clock counts the wall clock instead, for a command so slow
#   (a call into GNOME Shell) that counting tries would stretch the wait many
#   times over. --while <pid>: gives up as soon as that process has ended
#   (a compositor that died will not answer).
wait_for() {
  local every=100 clock="" alive="" pause tries end
  while :; do
    case ${1:-} in
      --every) every=$2; shift 2 ;;
      --clock) clock=1; shift ;;
      --while) alive=$2; shift 2 ;;
      *) break ;;
    esac
  done
  printf -v pause '%d.%03d' $((every / 1000)) $((every % 1000))
  tries=$(($1 * 1000 / every))
  end=$((SECONDS + $1))
  shift
  while if [ -n "$clock" ]; then ((SECONDS <= end)); else ((tries-- > 0)); fi; do
    "$@" >/dev/null 2>&1 && return 0
    if [ -n "$alive" ] && ! kill -0 "$alive" 2>/dev/null; then return 1; fi
    sleep "$pause"
  done
  return 1
}

# wait_or_say <who> <seconds> <command...>: wait_for, and when the time is
# up a line on stderr that says what <who> waited for in vain.
wait_or_say() {
  local who=$1
  shift
  wait_for "$@" && return 0
  echo "$who: timed out waiting for: ${*:2}" >&2
  return 1
}

# process_gone <pid>: the process has ended (or is not ours to signal).
process_gone() { ! kill -0 "$1" 2>/dev/null; }
