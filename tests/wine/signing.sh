#!/usr/bin/env bash
# signing.sh BUILD_FOLDER
# The signing that scripts/windows.sh does where a certificate is given, with a
# throw-away one made here: scripts/sign.sh signs a copy of the deploy folder's
# miv.exe, and CPack builds the installer again with NSIS signing the
# uninstaller and the installer; osslsigncode verify then checks each of the
# three against the certificate, and that an unsigned file fails the check.
# Exit 77 (skipped) where openssl or osslsigncode is missing.
set -euo pipefail
build=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
sign=$(realpath "$here/../../scripts/sign.sh")
for tool in openssl osslsigncode cpack; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed: skipped"; exit 77; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}

openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Miv test signing" \
    -addext extendedKeyUsage=codeSigning -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null
export MIV_SIGN_PASSWORD="не секрет"
openssl pkcs12 -export -inkey "$work/key.pem" -in "$work/cert.pem" -out "$work/cert.p12" \
    -passout env:MIV_SIGN_PASSWORD
export MIV_SIGN_CERT=$work/cert.p12

# What NSIS asks to be signed, kept as signed, in the order it asks.
mkdir "$work/signed"
cat >"$work/sign-and-keep.sh" <<EOS
#!/bin/sh
set -e
"$sign" "\$1"
cp "\$1" "$work/signed/\$(find "$work/signed" -type f | wc -l).exe"
EOS
chmod +x "$work/sign-and-keep.sh"

cp "$build/deploy/miv.exe" "$work/miv.exe"
"$sign" "$work/miv.exe"
if ! cpack -G NSIS --config "$build/CPackConfig.cmake" -B "$work/out" -D "CPACK_MIV_SIGN=$work/sign-and-keep.sh" \
    >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log"
    fail "cpack could not build the signed installer"
fi
installer=$(find "$work/out" -maxdepth 1 -name 'Miv-*-win64.exe')
# The uninstaller is signed while the installer is made, the installer last.
kept=$(find "$work/signed" -type f -printf '%f\n' | sort | tr '\n' ' ')
[ "$kept" = "0.exe 1.exe " ] || fail "NSIS asked for the signatures $kept, not two"
cmp -s "$work/signed/1.exe" "$installer" || fail "the installer is not the file that was signed last"

verify() {
    LC_ALL=C osslsigncode verify -CAfile "$work/cert.pem" -in "$1" >"$work/verify.log" 2>&1
}
for file in "$work/miv.exe" "$work/signed/0.exe" "$installer"; do
    verify "$file" || { cat "$work/verify.log"; fail "$(basename "$file") does not carry a good signature"; }
done
! verify "$build/deploy/miv.exe" || fail "osslsigncode verify passes an unsigned miv.exe"
echo "miv.exe, the uninstaller and the installer are signed"
