#!/usr/bin/env bash
# Signs one Windows program in place with osslsigncode, with the code-signing
# certificate that MIV_SIGN_CERT names (a PKCS#12 file) and its password
# MIV_SIGN_PASSWORD, which reaches osslsigncode through a pipe, not its
# command line. scripts/windows.sh runs it, and NSIS for the installer and
# the uninstaller.
#
#   scripts/sign.sh FILE
set -euo pipefail
file=$1
: "${MIV_SIGN_CERT:?names no certificate}"
# osslsigncode writes a file of its own, never over one.
signed=$file.signing.$$
rm -f "$signed"
trap 'rm -f "$signed"' EXIT
osslsigncode sign -pkcs12 "$MIV_SIGN_CERT" -readpass <(printf '%s' "${MIV_SIGN_PASSWORD:-}") \
    -h sha256 -n Miv -in "$file" -out "$signed" >/dev/null
mv "$signed" "$file"
trap - EXIT
