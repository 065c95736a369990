#!/usr/bin/env bash
# Configures and builds into build/ (override with QV_BUILD_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${QV_BUILD_DIR:-build}"
# QV_BUILD_BENCH=ON adds the benchmarks; once set, the build folder keeps it.
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="${QV_BUILD_TYPE:-RelWithDebInfo}" \
    ${QV_BUILD_BENCH:+-DQV_BUILD_BENCH="$QV_BUILD_BENCH"} >/dev/null
cmake --build "$dir" --parallel "$(nproc)"
