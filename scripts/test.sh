#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test headless; ends with ctest's summary.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/build.sh
export QT_QPA_PLATFORM=offscreen
cd "${QV_BUILD_DIR:-build}"
ctest --output-on-failure --parallel "$(nproc)" "$@"
