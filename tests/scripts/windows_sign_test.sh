#!/usr/bin/env bash
# scripts/windows/sign: without a certificate nothing is signed and the
# build goes on; a set-up that would leak the key is refused (a certificate
# or password file inside the source tree, a password file others may
# read, a time-stamping server that is no web address); with a throw-away
# certificate (make-test-certificate) a Windows program is signed so that
# osslsigncode verifies it, and a wrong password fails loudly.
set -uo pipefail
root=${LUMIVEX_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
sign="$root/scripts/windows/sign"
status=0
fail() { echo "FAIL: $*"; status=1; }
for tool in openssl osslsigncode; do
  command -v "$tool" >/dev/null || { echo "SKIP: no $tool (scripts/windows/install-tools)"; exit 77; }
done
work=$(mktemp -d /tmp/lumivex-sign-test.XXXXXX)
trap 'rm -rf "$work"' EXIT
# A copy of the script in a source tree of the test's own, so that files
# "inside the source tree" are made there, not in the real one.
tree="$work/tree"
mkdir -p "$tree/scripts/windows"
cp "$sign" "$tree/scripts/windows/sign"
cp "$root/CMakeLists.txt" "$tree/"
sign="$tree/scripts/windows/sign"

env -u LUMIVEX_SIGN_PKCS12 "$sign" --check; [ $? -eq 1 ] || fail "--check without a certificate is not 1"
out=$(env -u LUMIVEX_SIGN_PKCS12 "$sign" "$work/none.exe") || fail "signing without a certificate failed"
[[ $out == *"left unsigned"* ]] || fail "signing without a certificate did not say so: $out"

while IFS= read -r line; do export "${line?}"; done < <("$root/scripts/windows/make-test-certificate" "$work/cert")
[ "$(stat -c %a "$LUMIVEX_SIGN_PASSWORD_FILE")" = 600 ] || fail "the test certificate's password file is not 600"
"$sign" --check || fail "--check refuses the test certificate"

# refused <why> <env...>: --check ends with 2 under that environment.
refused() {
  local why=$1
  shift
  env "$@" "$sign" --check 2>/dev/null
  [ $? -eq 2 ] || fail "not refused: $why"
}
cp "$LUMIVEX_SIGN_PKCS12" "$tree/sign.p12"
refused "a certificate inside the source tree" LUMIVEX_SIGN_PKCS12="$tree/sign.p12"
ln -s "$tree/sign.p12" "$work/link.p12"
refused "a link to a certificate inside the source tree" LUMIVEX_SIGN_PKCS12="$work/link.p12"
cp -p "$LUMIVEX_SIGN_PASSWORD_FILE" "$work/open-password"
chmod 644 "$work/open-password"
refused "a password file others may read" LUMIVEX_SIGN_PASSWORD_FILE="$work/open-password"
refused "no password file" LUMIVEX_SIGN_PASSWORD_FILE=
refused "a time-stamping server that is no web address" 'LUMIVEX_SIGN_TIMESTAMP_URL=http://x;id'

# A Windows program to sign: one of Wine's (the windows tools install it),
# else a few bytes of a PE header would not do: skip that part.
program=$(find /usr/lib/x86_64-linux-gnu/wine /usr/lib/wine -name 'hostname.exe' 2>/dev/null | head -n1)
if [ -z "$program" ]; then
  echo "SKIP (part): no Windows program to sign (wine is not installed)"
else
  cp "$program" "$work/program.exe"
  "$sign" "$work/program.exe" >/dev/null || fail "signing failed"
  osslsigncode verify -CAfile "$LUMIVEX_SIGN_VERIFY_CA" -in "$work/program.exe" >"$work/verify.log" 2>&1 ||
    { cat "$work/verify.log"; fail "the signed program does not verify"; }
  cp "$program" "$work/again.exe"
  echo "not the password" >"$work/wrong"
  chmod 600 "$work/wrong"
  LUMIVEX_SIGN_PASSWORD_FILE="$work/wrong" "$sign" "$work/again.exe" >/dev/null 2>&1 &&
    fail "a wrong password signed"
  cmp -s "$program" "$work/again.exe" || fail "a failed signing changed the program"
fi
[ "$status" = 0 ] && echo "signing checks out"
exit "$status"
