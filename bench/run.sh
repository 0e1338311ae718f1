#!/usr/bin/env bash
# Builds Miv and its benchmarks as a Release build and prints the start-up,
# memory and latency figures against the Qt floor. Arguments go to bench.py
# (--pairs N, --warmup N, --no-latency); MIV_BENCH_BUILD names the build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
ensure_packages "${MIV_BUILD_PACKAGES[@]}" "${MIV_BENCH_PACKAGES[@]}"
ensure_locales ru_RU.UTF-8

build=${MIV_BENCH_BUILD:-build-bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMIV_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target miv_bench
exec /usr/bin/python3 bench/bench.py --build "$build" "$@"
