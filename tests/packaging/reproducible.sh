#!/usr/bin/env bash
# reproducible.sh DEB_DIR WINDOWS_BUILD
# Builds the Debian package and the Windows program, zip and installer a second
# time, in other folders, later, under another umask, time zone and locale, and
# compares them byte for byte with the first builds: the debian_build test's
# package in DEB_DIR (built again first where the checkout has changed since)
# and scripts/windows.sh's files in WINDOWS_BUILD. Where they differ,
# diffoscope says how. The second Windows build takes Qt from the cache and
# builds Miv alone, without its tests. Run by ./test.sh after scripts/windows.sh.
set -euo pipefail
cd "$(dirname "$0")/../.."
deb_dir=$(realpath -m "$1")
windows=$(realpath "$2")
checkout=$PWD

work=$(mktemp -d "${TMPDIR:-/tmp}/miv-reproducible.XXXXXX")
trap 'rm -rf "$work"' EXIT
# The same commit, in a second folder: its files as the checkout has them now.
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
export SOURCE_DATE_EPOCH

digest() {
    git ls-files -z --cached --others --exclude-standard |
        while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done | LC_ALL=C sort -z |
        xargs -0 sha256sum | sha256sum | cut -d' ' -f1
}
if [ "$(cat "$deb_dir/source.sha256" 2>/dev/null)" != "$(digest)" ] || [ ! -f "$(cat "$deb_dir/deb" 2>/dev/null)" ]; then
    echo "reproducible.sh: the checkout changed since debian_build; building the first package again" >&2
    deb_dir=$work/first-deb
    tests/packaging/build-deb.sh "$checkout" "$deb_dir" >/dev/null
fi

copy=$work/second/miv
mkdir -p "$copy"
git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done |
    xargs -0 cp -P --parents -t "$copy"

# Another umask, the other side of the date line, and Russian texts from every tool.
(
    umask 077
    export TZ=Pacific/Kiritimati LC_ALL=ru_RU.UTF-8 LANG=ru_RU.UTF-8
    start=$SECONDS
    tests/packaging/build-deb.sh "$checkout" "$work/second-deb" >/dev/null
    echo "second Debian package: $((SECONDS - start)) s" >&2
    start=$SECONDS
    "$copy/scripts/windows.sh" -DBUILD_TESTING=OFF >"$work/windows.log" 2>&1 || { tail -n 30 "$work/windows.log" >&2; exit 1; }
    echo "second Windows build: $((SECONDS - start)) s" >&2
)

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$windows/CMakeCache.txt")
pairs=("$(cat "$deb_dir/deb")" "$(cat "$work/second-deb/deb")")
for file in deploy/miv.exe "Miv-$version-win64.zip" "Miv-$version-win64.exe"; do
    pairs+=("$windows/$file" "$copy/build-windows/$file")
done
status=0
for ((i = 0; i < ${#pairs[@]}; i += 2)); do
    first=${pairs[i]} second=${pairs[i + 1]}
    if cmp -s "$first" "$second"; then
        echo "same bytes: $(basename "$first")"
        continue
    fi
    status=1
    echo "FAIL: $(basename "$first") differs between two builds of the same commit"
    if command -v diffoscope >/dev/null; then
        LC_ALL=C diffoscope --no-progress --max-report-size 200000 "$first" "$second" | head -n 200 || true
    fi
done
exit $status
