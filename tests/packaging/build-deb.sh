#!/usr/bin/env bash
# build-deb.sh SOURCE_DIR OUT_DIR [VERSION]
# Builds the Debian source and binary packages from debian/ as a distribution
# does (dpkg-buildpackage -us -uc), from a copy of the checkout's files in
# OUT_DIR, so that the checkout gets none of the build's leftovers. The
# packages' dates are the last commit's (SOURCE_DATE_EPOCH), so that the same
# commit gives the same bytes. Writes the .deb's path to OUT_DIR/deb, and the
# copied files' digest to OUT_DIR/source.sha256. Fails where debian/changelog's
# version is not VERSION. Exit 77 (skipped) where dpkg-buildpackage or
# debhelper is missing, or SOURCE_DIR is not a git checkout.
set -euo pipefail
source_dir=$(realpath "$1")
out=$2
wanted=${3:-}

if ! command -v dpkg-buildpackage >/dev/null || ! command -v dh >/dev/null; then
    echo "dpkg-buildpackage or debhelper is not installed (scripts/packages.sh lists them): skipped" >&2
    exit 77
fi
if ! git -C "$source_dir" rev-parse --git-dir >/dev/null 2>&1; then
    echo "$source_dir is not a git checkout, whose files and last commit the package is built from: skipped" >&2
    exit 77
fi
version=$(LC_ALL=C dpkg-parsechangelog -l "$source_dir/debian/changelog" -S Version)
if [ -n "$wanted" ] && [ "$version" != "$wanted" ]; then
    echo "debian/changelog's latest version is $version, not the project's $wanted: add an entry (dch -v $wanted)" >&2
    exit 1
fi

# source_files DIR: the list of the checkout's files as they are now, changed or new,
# without what git ignores (the build folders); the same list is what is copied.
source_files() {
    (cd "$1" && git ls-files -z --cached --others --exclude-standard |
        while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done | LC_ALL=C sort -z)
}

rm -rf "$out"
tree=$out/src/miv-$version
mkdir -p "$tree"
source_files "$source_dir" | (cd "$source_dir" && xargs -0 cp -P --parents -t "$tree")
source_files "$source_dir" | (cd "$source_dir" && xargs -0 sha256sum) | sha256sum | cut -d' ' -f1 >"$out/source.sha256"
SOURCE_DATE_EPOCH=$(git -C "$source_dir" log -1 --format=%ct)
export SOURCE_DATE_EPOCH

if ! (cd "$tree" && dpkg-buildpackage -us -uc -j"${MIV_DEB_JOBS:-$(nproc)}") >"$out/build.log" 2>&1; then
    tail -n 30 "$out/build.log" >&2
    echo "dpkg-buildpackage failed: the whole log is $out/build.log" >&2
    exit 1
fi
deb=$out/src/miv_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || { echo "dpkg-buildpackage made no $deb" >&2; exit 1; }
echo "$deb" >"$out/deb"
echo "$deb"
