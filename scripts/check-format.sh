#!/usr/bin/env bash
# Fails, naming the files, when a tracked C++ source does not match .clang-format.
# Mend with:  git ls-files '*.cpp' '*.h' | xargs clang-format -i
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "clang-format is not installed (scripts/install-deps.sh --test)" >&2; exit 1; }
if git rev-parse --git-dir >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files '*.cpp' '*.h')
else
  mapfile -t files < <(find src tests sim bench fuzz -name '*.cpp' -o -name '*.h')
fi
# One process for the lot; it names each file and line that differs.
out=$(clang-format --dry-run --Werror "${files[@]}" 2>&1) || {
  printf '%s\n' "$out" | grep -o '^[^:]*\.\(cpp\|h\)' | sort -u | sed 's/^/not formatted: /' >&2
  exit 1
}
