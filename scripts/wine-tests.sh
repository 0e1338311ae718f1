#!/usr/bin/env bash
# Runs the Windows build's tests under Wine: the Qt Test units as .exe on the
# windows platform, and the end-to-end tests of miv.exe, its zip and its
# installer. Each test has a Wine session of its own, a prefix, a wineserver and
# an X server, started and ended by process id (scripts/wine-run.sh); a clean
# prefix is made once per Wine version and copied for each session, so that no
# test sees another's registry or takes another's focus, and the tests run
# side by side.
#
#   scripts/wine-tests.sh [BUILD-FOLDER [CTEST-ARGUMENT...]]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
build=$(realpath "${1:-build-windows}")
shift || true

# 64-bit Wine runs 64-bit Windows programs on x86-64 machines only.
if [ "$(dpkg --print-architecture)" != amd64 ]; then
    echo "Windows tests skipped: Wine runs x86-64 Windows programs on amd64 machines only" >&2
    exit 0
fi
ensure_packages "${MIV_WINE_PACKAGES[@]}"

export WINE=/usr/lib/wine/wine64 WINESERVER=/usr/lib/wine/wineserver
# No prompt to install Mono or Gecko, which nothing here needs; no debug chatter.
export WINEDLLOVERRIDES="mscoree,mshtml=" WINEDEBUG=-all
cache=${XDG_CACHE_HOME:-$HOME/.cache}/miv
mkdir -p "$cache"
pristine=$cache/wine-$("$WINE" --version | sha256sum | cut -c1-16)
if [ ! -d "$pristine" ]; then
    fresh=$(mktemp -d "$cache/wine-new.XXXXXX")
    echo "Making a Wine prefix for $("$WINE" --version) in $pristine (once per machine)" >&2
    WINEPREFIX=$fresh/prefix "$WINE" wineboot --init >/dev/null 2>&1
    WINEPREFIX=$fresh/prefix "$WINESERVER" -w
    mv "$fresh/prefix" "$pristine"
    rm -rf "$fresh"
fi
export MIV_WINE_PRISTINE=$pristine

# Each test runs in a prefix, a wineserver and an X server of its own
# (scripts/wine-run.sh, CTest's emulator), in a folder of its own under this one.
runs=$build/wine-run
export MIV_WINE_RUNS=$runs
# What is left of a run that was killed before it could end its own processes
# (CTest kills a test at its timeout with SIGKILL, or this script was killed):
# the processes that carry its WINEPREFIX, and its folder.
sweep() {
    local run pid
    for run in "$runs"/*/; do
        [ -d "$run" ] || continue
        run=${run%/}
        if [ -d "$run/prefix" ]; then WINEPREFIX=$run/prefix timeout 30 "$WINESERVER" -k 2>/dev/null || true; fi
        while read -r pid; do
            if tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$run/prefix"; then
                kill "$pid" 2>/dev/null || true
            fi
        done < <(cat "$run/pids" 2>/dev/null)
        rm -rf "$run"
    done
}
sweep
rm -rf "$runs"
mkdir -p "$runs"
trap sweep EXIT

# The tests find Qt's and the compiler's DLLs where the build found them.
qt_prefix=$(LC_ALL=C sed -n 's/^CMAKE_PREFIX_PATH:[A-Z]*=//p' "$build/CMakeCache.txt")
folders=("$qt_prefix/bin")
IFS=: read -ra compiler_folders < <(LC_ALL=C x86_64-w64-mingw32-g++-posix -print-search-dirs | sed -n 's/^libraries: =//p')
folders+=("${compiler_folders[@]}")
WINEPATH=
for folder in "${folders[@]}"; do WINEPATH+="Z:${folder//\//\\};"; done
export WINEPATH

# The time goes in waiting for Wine to map windows, not in the processor: even
# two cores gain from four tests at once.
jobs=${MIV_WINE_JOBS:-$(nproc)}
jobs=$((jobs < 4 ? 4 : jobs > 8 ? 8 : jobs))
# In a session of its own, so that a signal to this script reaches every test,
# and each run ends its own processes.
setsid ctest --test-dir "$build" --output-on-failure -j "$jobs" "$@" &
tests=$!
trap 'kill -TERM -- -"$tests" 2>/dev/null; wait "$tests"; exit 143' TERM INT
wait "$tests"
