#!/usr/bin/env bash
# Builds Miv for 64-bit Windows on Debian or Ubuntu: Qt from the distribution's
# own source package, cross-compiled once per machine into a cache, then Miv,
# the folder it runs from (build-windows/deploy/) and its NSIS installer.
#
#   scripts/windows.sh            build, deploy folder and installer
#   CMAKE_BUILD_PARALLEL_LEVEL=6  fewer jobs (the default is every core)
#   XDG_CACHE_HOME                where the Qt build is kept (~/.cache/miv/)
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
qt_source_version=$(dpkg-query -W -f='${source:Version}' libqt6core6)
compiler_version=$(dpkg-query -W -f='${Version}' "g++-mingw-w64-x86-64-posix")
key=$(printf '%s\n' "$qt_source_version" "$compiler_version" "${qt_options[@]}" | sha256sum | cut -c1-16)
cache=${XDG_CACHE_HOME:-$HOME/.cache}/miv
qt_prefix=$cache/qt-${qt_source_version%%+*}-$key

# deb-src lines for the machine's own archive: every source of this release
# (its suite, or its -updates and -security suites) in one-line or deb822 form.
source_lines() {
    local codename
    codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
    [ -n "$codename" ] || { echo "windows.sh: no VERSION_CODENAME in /etc/os-release" >&2; return 1; }
    local lists=() parts=()
    [ -f /etc/apt/sources.list ] && lists+=(/etc/apt/sources.list)
    for file in /etc/apt/sources.list.d/*.list; do [ -f "$file" ] && lists+=("$file"); done
    for file in /etc/apt/sources.list.d/*.sources; do [ -f "$file" ] && parts+=("$file"); done
    if [ ${#lists[@]} -gt 0 ]; then
        awk -v codename="$codename" '
            $1 == "deb" {
                options = ""
                i = 2
                if ($2 ~ /^\[/) {
                    while (i <= NF) { options = options " " $i; if ($i ~ /\]$/) break; i++ }
                    i++
                }
                uri = $i; suite = $(i + 1); components = ""
                for (j = i + 2; j <= NF; j++) components = components " " $j
                if (suite == codename || index(suite, codename "-") == 1)
                    print "deb-src" options " " uri " " suite components
            }' "${lists[@]}"
    fi
    if [ ${#parts[@]} -gt 0 ]; then
        # One stanza per paragraph; a Signed-By that holds the key itself
        # (continuation lines) cannot be written on one line and is left to
        # the machine's trusted keys.
        awk -v codename="$codename" '
            function flush(   n, uris, suites, s, u) {
                if (types ~ /(^| )deb( |$)/ && enabled != "no") {
                    n = split(suites_field, suites, " ")
                    split(uris_field, uris, " ")
                    for (s = 1; s <= n; s++)
                        if (suites[s] == codename || index(suites[s], codename "-") == 1)
                            for (u in uris)
                                print "deb-src" (signed != "" ? " [signed-by=" signed "]" : "") " " uris[u] " " suites[s] " " components
                }
                types = ""; uris_field = ""; suites_field = ""; components = ""; signed = ""; enabled = ""
            }
            /^[ \t]*$/ { flush(); next }
            /^#/ { next }
            /^[ \t]/ { if (field == "signed-by") signed = ""; next }
            {
                field = tolower(substr($0, 1, index($0, ":") - 1))
                value = substr($0, index($0, ":") + 1)
                gsub(/^[ \t]+|[ \t]+$/, "", value)
                if (field == "types") types = value
                else if (field == "uris") uris_field = value
                else if (field == "suites") suites_field = value
                else if (field == "components") components = value
                else if (field == "signed-by") signed = value
                else if (field == "enabled") enabled = tolower(value)
            }
            END { flush() }' "${parts[@]}"
    fi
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
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR="/usr/lib/$(gcc -print-multiarch)/cmake" \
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
cp "$(qtpaths6 -query QT_INSTALL_TRANSLATIONS)"/qtbase_*.qm "$qt_prefix/translations/"

# Miv itself, the folder it runs from and its installer.
cmake -S . -B build-windows -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_PREFIX_PATH="$qt_prefix" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR="/usr/lib/$(gcc -print-multiarch)/cmake" "$@" >/dev/null
cmake --build build-windows -j "$jobs"
rm -rf build-windows/deploy
cmake --install build-windows --prefix build-windows/deploy >/dev/null
(cd build-windows && cpack -G NSIS >/dev/null)
echo "Windows build: build-windows/deploy/miv.exe, build-windows/Miv-$(sed -n 's/^project(miv VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)-win64.exe" >&2
