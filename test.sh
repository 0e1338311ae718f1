#!/usr/bin/env bash
# Installs what is missing, builds Miv and its tests, and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/packages.sh
ensure_packages "${MIV_BUILD_PACKAGES[@]}" "${MIV_TEST_PACKAGES[@]}"
ensure_locales "${MIV_LOCALES[@]}"

# The benchmarks are built too, so that they keep building and are linted; bench/run.sh runs them.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIV_BUILD_BENCH=ON >/dev/null
cmake --build build
ctest --test-dir build --output-on-failure -j "$(nproc)" "$@"

# Everything again, built by clang with AddressSanitizer, LeakSanitizer and
# UndefinedBehaviorSanitizer, where any report fails its test; this build also
# has the fuzz targets, which CTest runs for a bounded number of inputs.
CC=clang CXX=clang++ cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIV_SANITIZE=ON >/dev/null
cmake --build build-asan
ctest --test-dir build-asan --output-on-failure -j "$(nproc)" "$@"

# clang-tidy (.clang-tidy) and cppcheck over the project's own sources, as built above.
scripts/lint.sh build build-asan

# The Windows program, its deploy folder, portable zip and installer, cross-built
# with Qt from Debian's own source (built once per machine), then their tests
# under Wine.
scripts/windows.sh
scripts/wine-tests.sh build-windows "$@"

# The same commit, built again in another folder under another umask, time zone
# and locale, gives the same .deb, miv.exe, zip and installer.
tests/packaging/reproducible.sh build/tests/packaging/debian-package build-windows
