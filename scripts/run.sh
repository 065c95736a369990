#!/usr/bin/env bash
# Installs what is missing, builds, and starts Quorvane in the user's data folder, where the
# reference tables (QVSYSTMS.DBF, QVFREQS.DBF, QVUSERS.DBF, QVCLSSES.DBF) live, so the checkout
# stays clean.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
./scripts/install-deps.sh
./scripts/build.sh
data="${QUORVANE_DATA_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/Quorvane}"
mkdir -p "$data"
cd "$data"
exec "$root/${QV_BUILD_DIR:-build}/src/ui/app/quorvane" "$@"
