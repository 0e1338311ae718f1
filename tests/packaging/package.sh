#!/usr/bin/env bash
# package.sh PACKAGE_DIR APP_ID
# Checks the Debian package that build-deb.sh built into PACKAGE_DIR: lintian
# over the source and binary packages, its dependencies and files; then
# unpacks it into a scratch root as dpkg would install it and starts the
# unpacked miv on the offscreen platform, closes it with SIGTERM once its
# window is up, and checks that it ended well and saved its settings.
# Exit 77 (skipped) off Debian.
set -euo pipefail
packages=$1
app_id=$2

for tool in dpkg-deb lintian; do
    if ! command -v "$tool" >/dev/null; then
        echo "$tool is not installed (scripts/packages.sh lists its package): skipped"
        exit 77
    fi
done

work=$(mktemp -d)
miv_pid=
cleanup() {
    [ -n "$miv_pid" ] && kill -KILL "$miv_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}

deb=$(cat "$packages/deb")
changes=${deb%.deb}.changes
if [ ! -f "$deb" ] || [ ! -f "$changes" ]; then
    fail "no package in $packages: debian_build makes it"
fi
# Overridden tags pass; each override in debian/ says why, in the comment above it.
if ! LC_ALL=C lintian --fail-on error,warning --info "$changes" >"$work/lintian.log" 2>&1; then
    cat "$work/lintian.log"
    fail "lintian finds errors or warnings in $changes"
fi

depends=$(dpkg-deb --field "$deb" Depends)
echo "Depends: $depends"
for package in libqt6core6 libqt6gui6 libqt6widgets6 fonts-liberation fonts-dejavu-core fonts-ocr-a; do
    grep -qE "(^|, )$package( |,|$)" <<<"$depends" || fail "the package does not depend on $package"
done

root=$work/root
dpkg-deb -x "$deb" "$root"
for file in usr/bin/miv \
    "usr/share/applications/$app_id.desktop" \
    "usr/share/metainfo/$app_id.metainfo.xml" \
    "usr/share/icons/hicolor/16x16/apps/$app_id.png" \
    "usr/share/icons/hicolor/32x32/apps/$app_id.png"; do
    [ -f "$root/$file" ] || fail "the package has no /$file"
done
[ -x "$root/usr/bin/miv" ] || fail "/usr/bin/miv is not executable"
# The entry starts the program by the name the package installs.
grep -qx 'Exec=miv' "$root/usr/share/applications/$app_id.desktop" || fail "the desktop entry does not start miv"
grep -qx "Icon=$app_id" "$root/usr/share/applications/$app_id.desktop" || fail "the desktop entry's icon is not $app_id"
# The software centre's view of the installed files together: metainfo, entry and icons.
if command -v appstreamcli >/dev/null && ! appstreamcli validate-tree --no-net --no-color "$root" >"$work/tree.log" 2>&1; then
    cat "$work/tree.log"
    fail "appstreamcli does not accept the installed tree"
fi

# Start as a user would, in Russian, with settings of its own from an earlier run.
export XDG_CONFIG_HOME=$work/config QT_QPA_PLATFORM=offscreen LC_ALL=ru_RU.UTF-8 LANG=ru_RU.UTF-8
settings=$XDG_CONFIG_HOME/Miv/Miv.conf
mkdir -p "$(dirname "$settings")"
printf '[Startup]\nKurs=0031\n' >"$settings"
"$root/usr/bin/miv" </dev/null >"$work/miv.log" 2>&1 &
miv_pid=$!

# Miv catches SIGTERM from just before it shows its window; until then the
# signal would kill it. Its catching shows in the process's SigCgt mask.
# Until the exec, though, the pid is a fork of this script, whose EXIT trap
# makes bash catch SIGTERM too: the mask is miv's own only once the dynamic
# loader has mapped Qt, which happens after the exec has reset the handlers.
catches_term() {
    local mask
    grep -q libQt6Core "/proc/$miv_pid/maps" 2>/dev/null || return 1
    mask=$(awk '/^SigCgt:/ { print $2 }' "/proc/$miv_pid/status" 2>/dev/null) || return 1
    [ -n "$mask" ] && (( (0x$mask >> 14) & 1 ))
}
for _ in $(seq 600); do
    catches_term && break
    kill -0 "$miv_pid" 2>/dev/null || break
    sleep 0.1
done
if ! catches_term; then
    cat "$work/miv.log"
    fail "miv did not get as far as showing its window"
fi

kill -TERM "$miv_pid"
status=0
wait "$miv_pid" || status=$?
miv_pid=
cat "$work/miv.log"
[ "$status" -eq 0 ] || fail "miv ended with status $status after SIGTERM"

# Nothing was changed in the window, so the close left the settings as they were.
[ "$(cat "$settings")" = "$(printf '[Startup]\nKurs=0031')" ] || fail "the close changed the settings: $(cat "$settings")"
echo "miv $(dpkg-deb --field "$deb" Version) installs, starts and closes cleanly"
