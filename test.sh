#!/usr/bin/env bash
# Installs what is missing, builds Miv and its tests, and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/packages.sh
ensure_packages "${MIV_BUILD_PACKAGES[@]}" "${MIV_TEST_PACKAGES[@]}"
ensure_locales ru_RU.UTF-8 en_US.UTF-8

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build
ctest --test-dir build --output-on-failure -j "$(nproc)" "$@"
