#!/usr/bin/env bash
# Regenerates the screenshots in docs/ (the three tabs at 1x and 2x) from the
# built program, on a private Xvfb, through the end-to-end suite's high-DPI test.
# Usage: tests/e2e/screenshots.sh [build-folder], the build folder being build by default.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=$(realpath -m "${1:-build}")
[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target miv

out=$(mktemp -d)
MIV_E2E_BINARY="$build/app/miv" MIV_E2E_OUTPUT="$out" MIV_E2E_LOCALE=ru_RU.UTF-8 PYTHONDONTWRITEBYTECODE=1 \
    /usr/bin/python3 tests/e2e/test_highdpi.py
mkdir -p docs
for tab in main options info; do
    cp "$out/$tab.png" "$out/$tab@2x.png" docs/
done
rm -rf "$out"
echo "docs/: main, options and info, each as .png and @2x.png"
