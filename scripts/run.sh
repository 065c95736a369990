#!/usr/bin/env bash
# Installs what running needs, builds, and starts Quorvane in the user's data folder, where the
# reference tables (QVSYSTMS.DBF, QVFREQS.DBF, QVUSERS.DBF, QVCLSSES.DBF) live, so the checkout
# stays clean. QV_BUILD_DIR may be relative to the checkout or absolute.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
dir="${QV_BUILD_DIR:-build}"
[[ "$dir" = /* ]] || dir="$(pwd)/$dir"
# Without the test packages the build leaves the tests and benchmarks out.
QV_BUILD_DIR="$dir" ./scripts/build.sh
data="${QUORVANE_DATA_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/Quorvane}"
mkdir -p "$data"
cd "$data"
exec "$dir/src/ui/app/quorvane" "$@"
