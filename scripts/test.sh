#!/usr/bin/env bash
# Installs what building and testing need, builds, and runs every test headless; ends with ctest's
# summary. QV_BUILD_DIR may be relative to the checkout or absolute.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh --test
./scripts/build.sh
export QT_QPA_PLATFORM=offscreen
cd "${QV_BUILD_DIR:-build}"
ctest --output-on-failure --parallel "$(nproc)" "$@"
