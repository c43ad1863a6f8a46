# Sourced first by the Wayland tests that break their desktop on purpose
# (end the compositor, kill the sound server): starts a Wayland desktop of
# the test's own, as a user of its own ($1), so that breaking it disturbs
# nothing else, and ends it when the test exits. lib.sh, sourced after this,
# then talks to that desktop.
if [ -z "${LUMIVEX_WAYLAND_ENV:-}" ]; then
  echo "SKIP: no Wayland desktop (LUMIVEX_WAYLAND_ENV is not set; scripts/test starts one)"
  exit 77
fi
source "$LUMIVEX_SOURCE_DIR/scripts/wayland-desktop.sh"
LV_WL_USER=$1
trap 'stop_wayland_desktop >/dev/null 2>&1' EXIT
if ! start_wayland_desktop "${LUMIVEX_WAYLAND_CACHE:-/var/cache/lumivex-wayland}" >/dev/null; then
  wayland_desktop_logs >&2
  echo "FAIL: the test's own Wayland desktop did not come up" >&2
  exit 1
fi
ON_CLEANUP="stop_wayland_desktop >/dev/null 2>&1"
