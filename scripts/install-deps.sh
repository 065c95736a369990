#!/usr/bin/env bash
# Installs the Debian packages Quorvane needs. Idempotent; with everything there it only asks dpkg once.
#   install-deps.sh          what building and running the program needs (scripts/run.sh)
#   install-deps.sh --test   that and what the tests, benchmarks, fuzzing and the comparison readers
#                            need (scripts/test.sh)
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config ccache
  qt6-base-dev qt6-base-dev-tools qt6-serialport-dev libgl-dev
  fonts-liberation2
)
if [ "${1:-}" = "--test" ]; then
  packages+=(
    libgtest-dev libgmock-dev googletest libbenchmark-dev
    clang libclang-rt-14-dev clang-format
    libdbd-xbase-perl python3 python3-dbfread python3-dbf pgdbf
    xvfb xauth hyperfine time
    desktop-file-utils appstream
    poppler-utils
  )
fi
# One dpkg-query for the lot: packages it has never heard of are missing too.
declare -A have=()
while read -r status name; do
  [ "$status" = ii ] && have[$name]=1
done < <(dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for p in "${packages[@]}"; do
  [ -n "${have[$p]:-}" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
