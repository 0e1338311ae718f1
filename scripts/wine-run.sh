#!/usr/bin/env bash
# The Wine session of one test: a prefix copied from the clean one, a
# wineserver and an X server of its own, all started and ended here by process
# id. CTest puts it before every Windows test, so that the tests can run side
# by side; the end-to-end test runs inside one too. scripts/wine-tests.sh sets
# what it reads:
#   MIV_WINE_PRISTINE  the clean prefix, copied for this session
#   MIV_WINE_RUNS      the folder for this session's own (removed at the end)
#   MIV_WINE_BUDGET    seconds the whole session may take, below CTest's timeout,
#                      so that it ends its own servers before CTest kills it
#   WINEPATH           where the program finds Qt's and the compiler's DLLs
#
#   scripts/wine-run.sh PROGRAM [ARGUMENT...]
#       runs the Windows PROGRAM under Wine and exits with its status
#   scripts/wine-run.sh --session COMMAND [ARGUMENT...]
#       runs the host's COMMAND with the session's WINEPREFIX and DISPLAY, on
#       which an openbox manages the windows, and exits with its status
set -euo pipefail
: "${MIV_WINE_PRISTINE:?is not set: run the Windows tests with scripts/wine-tests.sh}"
export WINE=${WINE:-/usr/lib/wine/wine64} WINESERVER=${WINESERVER:-/usr/lib/wine/wineserver}
# No prompt to install Mono or Gecko, which nothing here needs; no debug chatter.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES-mscoree,mshtml=} WINEDEBUG=${WINEDEBUG--all}
session=false
if [ "${1:-}" = --session ]; then
    session=true
    shift
fi
budget=${MIV_WINE_BUDGET:-0}
# What is left of it, at least a second (timeout 0 would mean no limit).
left() {
    local rest=$((budget > 0 ? budget - SECONDS : 86400))
    echo $((rest > 0 ? rest : 1))
}

runs=${MIV_WINE_RUNS:-${TMPDIR:-/tmp}}
mkdir -p "$runs"
work=$(mktemp -d "$runs/$(basename "$1" .exe).XXXXXX")
export WINEPREFIX=$work/prefix

pids=()
# shellcheck disable=SC2317 # called by the trap below
stop() {
    local i
    # The programs that Wine starts by itself (services, devices, explorer) end
    # with the server only when it takes them down; -k does, for this prefix alone.
    if [ -d "$WINEPREFIX" ]; then timeout 30 "$WINESERVER" -k 2>/dev/null || true; fi
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null || true
        wait "${pids[i]}" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap stop EXIT
trap 'exit 143' TERM INT HUP
# Each carries this run's WINEPREFIX, by which wine-tests.sh ends what is left
# of a run killed before it could end them itself.
started() {
    pids+=("$1")
    echo "$1" >>"$work/pids"
}

# The system's DLLs, nine tenths of the prefix, are only ever read: hard links
# to the clean prefix's where both are on one file system. Every other file is
# a copy of its own, since Wine rewrites some in place (win.ini, the registry).
# Only an update of the prefix writes the DLLs, in place and so through the
# links into every session at once: nothing run here may call `wineboot -u`.
# Wine's own update runs only in a prefix older than Wine, and the clean one
# is made anew for each version of Wine.
if ! cp -al "$MIV_WINE_PRISTINE" "$WINEPREFIX" 2>/dev/null; then
    rm -rf "$WINEPREFIX"
    cp -a "$MIV_WINE_PRISTINE" "$WINEPREFIX"
else
    (cd "$MIV_WINE_PRISTINE" && find . -type f ! -path './drive_c/windows/system32/*' \
        ! -path './drive_c/windows/winsxs/*' -print0) |
        while IFS= read -r -d '' file; do
            cp -p --remove-destination "$MIV_WINE_PRISTINE/$file" "$WINEPREFIX/$file"
        done
fi

# The X server picks a free display and writes its number.
Xvfb -displayfd 5 -screen 0 1024x768x24 -dpi 96 -nolisten tcp -noreset 5>"$work/display" >"$work/xvfb.log" 2>&1 &
started $!
for _ in $(seq 100); do grep -q . "$work/display" 2>/dev/null && break; sleep 0.1; done
DISPLAY=:$(head -n 1 "$work/display")
export DISPLAY
[ "$DISPLAY" != : ] || { echo "Xvfb did not start: $(cat "$work/xvfb.log")" >&2; exit 1; }

# One wineserver for the run, kept running between its programs (-p).
"$WINESERVER" -f -p >"$work/wineserver.log" 2>&1 &
started $!
# It listens once it holds a socket (its folder's name differs between builds of Wine).
# find's own status is not asked: under pipefail, grep -q ending the pipe early
# or a descriptor closing while find reads them would make a listening server
# look silent.
listening() { [ -n "$(find "/proc/$1/fd" -lname 'socket:*' 2>/dev/null || true)" ]; }
up=false
for _ in $(seq 100); do
    if listening "${pids[-1]}"; then
        up=true
        break
    fi
    sleep 0.1
done
$up || { echo "wineserver did not start: $(cat "$work/wineserver.log")" >&2; exit 1; }

command=("$WINE" "$@")
if $session; then
    # Openbox claims the screen before it listens for events, and a window mapped
    # in between can be left unmanaged: the session is ready once openbox runs
    # its --startup command, which it does after it listens.
    mkdir -p "$work/openbox"
    HOME=$work/openbox XDG_CONFIG_HOME=$work/openbox openbox --sm-disable --startup "touch '$work/openbox-started'" \
        >"$work/openbox.log" 2>&1 &
    started $!
    for _ in $(seq 100); do [ -e "$work/openbox-started" ] && break; sleep 0.1; done
    [ -e "$work/openbox-started" ] || { echo "openbox did not start: $(cat "$work/openbox.log")" >&2; exit 1; }
    command=("$@")
fi

# In the background, so that a signal to this script ends the run at once
# rather than when the program ends.
timeout -k 10 "$(left)" "${command[@]}" &
started $!
status=0
wait "${pids[-1]}" || status=$?
unset 'pids[-1]'
[ "$status" != 124 ] || echo "wine-run.sh: $1 stopped after the run's $budget seconds" >&2
# A linked DLL written during the run was written in the clean prefix too.
rewritten=$(find "$WINEPREFIX/drive_c/windows" -type f -links +1 -newer "$work/display" -print -quit)
if [ -n "$rewritten" ]; then
    echo "wine-run.sh: $1 rewrote ${rewritten#"$WINEPREFIX/"}, shared with the clean prefix and every session" >&2
    status=1
fi
exit "$status"
