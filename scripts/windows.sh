#!/usr/bin/env bash
# Builds Miv for 64-bit Windows on Debian or Ubuntu: Qt from the distribution's
# own source package, cross-compiled once per machine into a cache, then Miv,
# the folder it runs from (build-windows/deploy/), that folder as a portable
# zip, and its NSIS installer.
#
#   scripts/windows.sh [CMAKE-ARGUMENT...]
#                                 build, deploy folder, portable zip and installer
#   CMAKE_BUILD_PARALLEL_LEVEL=6  fewer jobs (the default is every core)
#   XDG_CACHE_HOME                where the Qt build is kept (~/.cache/miv/)
#   MIV_SIGN_CERT, MIV_SIGN_PASSWORD
#                                 a code-signing certificate (PKCS#12 file) and its
#                                 password: miv.exe, the uninstaller and the installer
#                                 are signed with it (scripts/sign.sh)
#
# The tools whose output is read here and in the build run in the C locale,
# whose texts no language changes. The same commit gives the same files:
# their dates are the last commit's (SOURCE_DATE_EPOCH).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
ensure_packages "${MIV_WINDOWS_PACKAGES[@]}"

readonly toolchain=$PWD/cmake/mingw-w64-x86_64.cmake
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}

# What Miv needs of Qt and nothing else: Core, Gui, Widgets and Test, the
# windows platform and the Windows styles. Debian's source drops wintab, which
# tablet events need; dynamicgl must go with opengl, or the windows platform
# plugin does not build. Without freetype there is no offscreen platform: the tests
# run on the windows platform under Wine on an X server.
qt_options=(
    -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF
    -DFEATURE_network=OFF -DFEATURE_sql=OFF -DFEATURE_dbus=OFF -DFEATURE_xml=OFF
    -DFEATURE_concurrent=OFF -DFEATURE_printsupport=OFF
    -DFEATURE_opengl=OFF -DFEATURE_dynamicgl=OFF -DFEATURE_vulkan=OFF -DFEATURE_direct2d=OFF -DFEATURE_directwrite3=OFF
    -DFEATURE_freetype=OFF -DFEATURE_jpeg=OFF -DFEATURE_icu=OFF -DFEATURE_tabletevent=OFF
    -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_pcre2=OFF
    -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_doubleconversion=OFF
)

# The source package that Debian's own Qt, whose tools the cross build runs, was built from.
qt_source_version=$(LC_ALL=C dpkg-query -W -f='${source:Version}' libqt6core6)
compiler_version=$(LC_ALL=C dpkg-query -W -f='${Version}' "g++-mingw-w64-x86-64-posix")
multiarch=$(LC_ALL=C gcc -print-multiarch)
key=$(printf '%s\n' "$qt_source_version" "$compiler_version" "${qt_options[@]}" | sha256sum | cut -c1-16)
cache=${XDG_CACHE_HOME:-$HOME/.cache}/miv
qt_prefix=$cache/qt-${qt_source_version%%+*}-$key

# deb-src lines for the machine's own archive: every source of this release
# (its suite, or its -updates and -security suites), as apt itself lists them,
# whether one-line or deb822. The archive's key is among the machine's trusted
# keys (the distribution's keyring), which the private list relies on.
source_lines() {
    local codename
    codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
    [ -n "$codename" ] || { echo "windows.sh: no VERSION_CODENAME in /etc/os-release" >&2; return 1; }
    # shellcheck disable=SC2016 # apt's own placeholders, not the shell's
    LC_ALL=C apt-get indextargets --format '$(REPO_URI) $(RELEASE) $(COMPONENT)' 'Identifier: Packages' 'Target-Of: deb' |
        while read -r uri release component; do
            [ "$release" = "$codename" ] || [ "${release#"$codename"-}" != "$release" ] || continue
            echo "deb-src $uri $release $component"
        done | LC_ALL=C sort -u
}

# fetch_qt_source DIR: the source package, unpacked with Debian's patches, in DIR/qtbase.
# apt reads a private list and keeps its indexes in DIR, so the machine's own
# apt state is left as it was.
fetch_qt_source() {
    local dir=$1 apt=$1/apt
    mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial"
    source_lines >"$apt/sources.list"
    [ -s "$apt/sources.list" ] || { echo "windows.sh: no Debian archive found in the apt sources" >&2; return 1; }
    local options=(-o "Dir::Etc::SourceList=$apt/sources.list" -o Dir::Etc::SourceParts=-
        -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o Debug::NoLocking=1)
    # Root's downloads go through the _apt user, who cannot enter a private folder.
    [ "$(id -u)" -eq 0 ] && options+=(-o APT::Sandbox::User=root)
    apt-get "${options[@]}" update -q >/dev/null
    (cd "$dir" && apt-get "${options[@]}" source -q "qt6-base=$qt_source_version" >/dev/null)
    local unpacked
    unpacked=$(find "$dir" -mindepth 1 -maxdepth 1 -type d -name 'qt6-base-*' | head -n 1)
    [ -n "$unpacked" ] || { echo "windows.sh: apt-get source unpacked nothing" >&2; return 1; }
    mv "$unpacked" "$dir/qtbase"
}

build_qt() {
    local work
    work=$(mktemp -d "$cache/qt-build.XXXXXX")
    # A failed or interrupted build leaves nothing behind that looks finished.
    # shellcheck disable=SC2064 # the folder is this call's own: expanded now
    trap "rm -rf '$work'" EXIT
    echo "Building Qt $qt_source_version for Windows into $qt_prefix (once per machine)" >&2
    fetch_qt_source "$work"
    cmake -S "$work/qtbase" -B "$work/build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$qt_prefix" \
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR="/usr/lib/$multiarch/cmake" \
        "${qt_options[@]}" >"$work/configure.log" 2>&1 || { tail -n 40 "$work/configure.log" >&2; return 1; }
    cmake --build "$work/build" -j "$jobs" >"$work/build.log" 2>&1 || { tail -n 40 "$work/build.log" >&2; return 1; }
    DESTDIR=$work/stage cmake --install "$work/build" >/dev/null
    # The one step that makes the build visible, and it is atomic.
    mv "$work/stage$qt_prefix" "$qt_prefix"
    rm -rf "$work"
    trap - EXIT
}

mkdir -p "$cache"
# Two builds at once wait for each other rather than build Qt twice.
exec 9>"$cache/qt.lock"
flock 9
[ -d "$qt_prefix" ] || build_qt
flock -u 9
# Qt's translations are the same files on every system; Debian's are the ones
# from the same Qt release. Copied each time, so that an update reaches them.
mkdir -p "$qt_prefix/translations"
cp "$(LC_ALL=C qtpaths6 -query QT_INSTALL_TRANSLATIONS)"/qtbase_*.qm "$qt_prefix/translations/"

if [ -z "${SOURCE_DATE_EPOCH:-}" ] && git rev-parse --git-dir >/dev/null 2>&1; then
    SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
    export SOURCE_DATE_EPOCH
fi
sign=() cpack_options=()
if [ -n "${MIV_SIGN_CERT:-}" ]; then
    [ -f "$MIV_SIGN_CERT" ] || { echo "windows.sh: MIV_SIGN_CERT names no file: $MIV_SIGN_CERT" >&2; exit 1; }
    ensure_packages osslsigncode
    sign=("$PWD/scripts/sign.sh")
    cpack_options=(-D "CPACK_MIV_SIGN=${sign[0]}")
else
    echo "windows.sh: no MIV_SIGN_CERT, so nothing is signed" >&2
fi

# Miv itself, the folder it runs from, stripped, its portable zip and its
# installer, which packs that folder. The build folder's own path is kept
# out of what is compiled, so that another checkout builds the same miv.exe.
build="build-windows"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_PREFIX_PATH="$qt_prefix" \
    -DCMAKE_CXX_FLAGS="-ffile-prefix-map=$PWD=." \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR="/usr/lib/$multiarch/cmake" "$@" >/dev/null
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt")
cmake --build "$build" -j "$jobs"
rm -rf "$build/deploy"
cmake --install "$build" --prefix "$build/deploy" --strip >/dev/null
if [ ${#sign[@]} -gt 0 ]; then "${sign[@]}" "$build/deploy/miv.exe"; fi
zip=$build/Miv-$version-win64.zip
python3 scripts/zip-folder.py "$build/deploy" Miv "$zip"
(cd "$build" && cpack -G NSIS "${cpack_options[@]}" >/dev/null)
echo "Windows build: $build/deploy/miv.exe, $zip, $build/Miv-$version-win64.exe" >&2
