#!/usr/bin/env bash
# Runs the Windows build's tests under Wine: the Qt Test units as .exe on the
# windows platform, and the end-to-end test of miv.exe and its installer.
# The Wine prefix, its wineserver and the X server are this run's own, started
# and ended by process id; a clean prefix is made once per Wine version and
# copied for each run, so that no run sees another's registry.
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

work=$build/wine-run
rm -rf "$work"
mkdir -p "$work"
cp -a "$pristine" "$work/prefix"
export WINEPREFIX=$work/prefix

pids=()
stop() {
    local pid
    # The programs that Wine starts by itself (services, devices, explorer) end
    # with the server only when it takes them down; -k does, for this prefix alone.
    [ -d "$WINEPREFIX" ] && "$WINESERVER" -k 2>/dev/null || true
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        pid=${pids[i]}
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
}
trap stop EXIT
trap 'exit 143' TERM INT

# The X server picks a free display and writes its number.
Xvfb -displayfd 5 -screen 0 1024x768x24 -dpi 96 -nolisten tcp -noreset 5>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do grep -q . "$work/display" 2>/dev/null && break; sleep 0.1; done
DISPLAY=:$(head -n 1 "$work/display")
export DISPLAY
[ "$DISPLAY" != : ] || { echo "Xvfb did not start: $(cat "$work/xvfb.log")" >&2; exit 1; }

# One wineserver for every test, kept running between them (-p) and ended here.
"$WINESERVER" -f -p >"$work/wineserver.log" 2>&1 &
pids+=($!)
# It listens once it holds a socket (its folder's name differs between builds of Wine).
listening() { find "/proc/$1/fd" -lname 'socket:*' 2>/dev/null | grep -q .; }
for _ in $(seq 100); do listening "${pids[-1]}" && break; sleep 0.1; done
listening "${pids[-1]}" || { echo "wineserver did not start: $(cat "$work/wineserver.log")" >&2; exit 1; }

# The tests find Qt's and the compiler's DLLs where the build found them.
qt_prefix=$(sed -n 's/^CMAKE_PREFIX_PATH:[A-Z]*=//p' "$build/CMakeCache.txt")
folders=("$qt_prefix/bin")
IFS=: read -ra compiler_folders < <(x86_64-w64-mingw32-g++-posix -print-search-dirs | sed -n 's/^libraries: =//p')
folders+=("${compiler_folders[@]}")
WINEPATH=
for folder in "${folders[@]}"; do WINEPATH+="Z:${folder//\//\\};"; done
export WINEPATH

# The first program in a copied prefix brings its configuration up to date,
# which is no test's time.
timeout 120 "$WINE" wineboot -u >"$work/wineboot.log" 2>&1

# One at a time: the tests share the prefix's registry and the X server's focus.
ctest --test-dir "$build" --output-on-failure -j 1 "$@"
