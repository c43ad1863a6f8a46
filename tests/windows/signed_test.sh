#!/usr/bin/env bash
# A signed release (scripts/build-windows with a certificate; scripts/test
# signs with a throw-away one and names it in LUMIVEX_SIGN_VERIFY_CA):
# talvane.exe in the zip, the installer, and the installed talvane.exe and
# uninstall.exe all carry a signature that osslsigncode verifies against
# that certificate, and the signed installer still installs.
source "$(dirname "$0")/lib.sh"
if [ -z "${LUMIVEX_SIGN_VERIFY_CA:-}" ]; then
  echo "SKIP: the release's certificate is not known (LUMIVEX_SIGN_VERIFY_CA; scripts/test sets it)"
  exit 77
fi
make_workdir

verify() {  # verify <file>
  osslsigncode verify -CAfile "$LUMIVEX_SIGN_VERIFY_CA" -in "$1" >"$WORK/verify.log" 2>&1 ||
    { cat "$WORK/verify.log" >&2; fail "$(basename "$1") is not signed with the release's certificate"; }
  note "$(basename "$1"): $(grep -m1 'Signature verification' "$WORK/verify.log")"
}

verify "$SETUP"
(cd "$WORK" && cmake -E tar xf "$PORTABLE_ZIP") || fail "cannot unpack $PORTABLE_ZIP"
verify "$WORK/$PRODUCT/talvane.exe"
install_silently
verify "$INSTALL_DIR/talvane.exe"
verify "$INSTALL_DIR/uninstall.exe"
uninstall_silently
note "ok"
