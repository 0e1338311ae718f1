#!/usr/bin/env bash
# Miv's own sources: their formatting against .clang-format, then static
# analysis with the flags they are built with: clang-tidy with the checks of
# .clang-tidy, then cppcheck. Any finding fails.
# What moc and rcc generate (*_autogen, qrc_*) is left out.
#
#   scripts/lint.sh [build-folder] [sanitizer-build-folder]
#
# Both folders must be built: the tests include what moc makes of them. The
# fuzz targets exist only in the sanitizer build (build-asan by default), so
# their sources are checked when that folder is there.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${1:-build}
sanitized=${2:-build-asan}
folders='(app|platform|converter|settings|launcher|tests|bench)'
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Formatting needs no build: run it first, so that it answers at once.
echo "clang-format" >&2
git ls-files -z -- '*.cpp' '*.h' | grep -zE "^$folders/" | xargs -0 clang-format --dry-run --Werror

# A Qt header named with its module (<QtWidgets/QWidget>) would be found through
# Qt Core's include path too, past the layers that the libraries' include paths keep.
echo "layers" >&2
if git ls-files -z -- '*.cpp' '*.h' | grep -zE "^$folders/" | xargs -0 grep -nE '#\s*include\s*<Qt[A-Za-z]+/'; then
    echo "Name Qt headers by class (<QWidget>), not by module." >&2
    exit 1
fi

# Each library puts its own folder first on the include path, so a project
# header named like a system one (the C runtime's <process.h>, which mingw's
# <pthread.h> includes) would be found in its place. Windows compares names
# without case. Every compiler here is asked for its system folders.
echo "header names" >&2
for compiler in c++ clang++ x86_64-w64-mingw32-g++-posix; do
    command -v "$compiler" >/dev/null || continue
    LC_ALL=C "$compiler" -x c++ -E -v /dev/null 2>&1 >/dev/null |
        sed -n '/^#include <\.\.\.> search starts here:/,/^End of search list\./s/^ //p'
done | while read -r folder; do
    find "$folder" -maxdepth 1 \( -type f -o -type l \) -printf '%f\n' 2>/dev/null
done | tr '[:upper:]' '[:lower:]' | sort -u >"$work/system-headers"
git ls-files -- '*.h' '*.h.in' | grep -E "^$folders/" | xargs -n 1 basename | sed 's/\.in$//' |
    tr '[:upper:]' '[:lower:]' | sort -u >"$work/own-headers"
if comm -12 "$work/own-headers" "$work/system-headers" | grep .; then
    echo "These project headers have a system header's name: rename them." >&2
    exit 1
fi

# tidy DATABASE-FOLDER FILE-REGEX: the findings alone, and only when there are some.
tidy() {
    echo "clang-tidy: $1" >&2
    if ! run-clang-tidy -p "$1" -quiet -j "$(nproc)" "$2" >"$work/tidy.log" 2>&1; then
        grep -v -e '^clang-tidy-[0-9]* ' -e '^[0-9]* warnings* generated\.$' -e '^Suppressed ' \
            -e '^Use -header-filter' -e '^Running clang-tidy' "$work/tidy.log" >&2
        return 1
    fi
}
tidy "$build" "^$root/$folders/.*\\.cpp\$"
if [ -f "$sanitized/compile_commands.json" ]; then
    tidy "$sanitized" "^$root/tests/fuzz/.*\\.cpp\$"
fi

# cppcheck takes the same compilation database, cut down to the project's own files.
echo "cppcheck: $build" >&2
mkdir "$work/own"
python3 - "^$root/$folders/.*\\.cpp\$" "$build/compile_commands.json" >"$work/own/compile_commands.json" <<'PY'
import json, re, sys
own, database = re.compile(sys.argv[1]), sys.argv[2]
json.dump([entry for entry in json.load(open(database)) if own.match(entry["file"])], sys.stdout)
PY
cppcheck --project="$work/own/compile_commands.json" --enable=warning,performance,portability \
    --library=qt --library=scripts/cppcheck-qt6.cfg --inline-suppr --error-exitcode=1 -q -j "$(nproc)" \
    --suppress='*:/usr/*' --suppress='*:*_autogen/*' --suppress=missingIncludeSystem
