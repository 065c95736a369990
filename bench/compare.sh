#!/usr/bin/env bash
# Whole-process comparisons of quorvane-cli with pgdbf, python3-dbfread and GNU sort over a
# generated 100,000-record talkgroup table, timed side by side with hyperfine.
#
# usage: bench/compare.sh [BUILD_DIR]
#   BUILD_DIR  a Release build directory (default: build-bench in the repository); configured
#              and built when quorvane-cli or table_bench is missing there.
# environment:
#   QV_CLI, QV_BENCH  use these binaries instead of building
#   RUNS              timed runs per command (default 10; each group also has 2 warm-up runs)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build-bench}
runs=${RUNS:-10}
py=/usr/bin/python3 # Debian's python, where python3-dbfread lives

for tool in hyperfine pgdbf sort awk /usr/bin/time "$py"; do
    command -v "$tool" >/dev/null || { echo "compare.sh: $tool is not installed" >&2; exit 1; }
done
"$py" -c "import dbfread" 2>/dev/null || { echo "compare.sh: python3-dbfread is not installed" >&2; exit 1; }

cli=${QV_CLI:-$build/src/cli/quorvane-cli}
gen=${QV_BENCH:-$build/bench/table_bench}
if [[ ! -x $cli || ! -x $gen ]]; then
    [[ -f $build/CMakeCache.txt ]] || cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
    cmake -S "$root" -B "$build" -DQV_BUILD_BENCH=ON >/dev/null
    cmake --build "$build" --target quorvane-cli table_bench
fi
if [[ -f $build/CMakeCache.txt ]] && ! grep -q '^CMAKE_BUILD_TYPE:STRING=Release$' "$build/CMakeCache.txt"; then
    echo "compare.sh: warning: $build is not a Release build" >&2
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/qvcompare-XXXXXX")
trap 'rm -rf "$work"' EXIT

# The table of table_bench, so both suites measure the same records.
db=$work/TALKGRP.DBF
"$gen" --make-table="$work/PRISTINE.DBF"
cp "$work/PRISTINE.DBF" "$db"
size_kb=$(($(stat -c %s "$db") / 1024))
records=$("$cli" dbf-query "$db" --count)
system=$("$cli" dbf-query "$db" --fields System | sed -n 1p)
filter="SYSTEM=\"$system\"AND USER=\"\"AND CLASS=\"\""
echo "table: $db, $records records, $size_kb KiB; filter: $filter"

q() { printf '%q' "$1"; }
count_cmd="$(q "$cli") dbf-query $(q "$db") --filter $(q "$filter") --count"
walk_cmd="$(q "$cli") dbf-query $(q "$db") > /dev/null"
pgdbf_cmd="pgdbf $(q "$db") > /dev/null"
dbfread_cmd="$py -c \"import dbfread; [r for r in dbfread.DBF('$db', encoding='cp1252')]\""

# The sort's input: the 100,000 31-byte keys of UPPER(System)+UPPER(TalkgroupS).
keys=$work/keys.txt
"$cli" dbf-query "$db" --fields System,TalkgroupS |
    LC_ALL=C awk -F'\t' '{ printf "%-20s%-11s\n", toupper($1), toupper($2) }' >"$keys"
index_db=$work/INDEXED.DBF
index_cmd="$(q "$cli") dbf-index $(q "$index_db") SYSTG $(q "UPPER(System)+UPPER(TalkgroupS)")"
# Each build starts from a table without an index file, as a first IndexTag does; the copy is
# flushed first so its write-back does not land in the build's own flush of the index file.
index_prep="cp $(q "$work/PRISTINE.DBF") $(q "$index_db") && rm -f $(q "$work/INDEXED.CDX") && sync $(q "$index_db")"
sort_cmd="LC_ALL=C sort $(q "$keys") > /dev/null"

hf() {
    local name=$1
    shift
    echo
    echo "== $name"
    hyperfine --warmup 2 --runs "$runs" --export-json "$work/$name.json" "$@"
}

hf count -n quorvane-count "$count_cmd" -n pgdbf "$pgdbf_cmd" -n dbfread "$dbfread_cmd"
hf walk -n quorvane-walk "$walk_cmd" -n pgdbf "$pgdbf_cmd"
hf index -n quorvane-index --prepare "$index_prep" "$index_cmd" -n sort --prepare true "$sort_cmd"

peak_kb() { # peak resident KiB of a command, best of three
    local best=
    for _ in 1 2 3; do
        local kb
        kb=$(/usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1)
        [[ -z $best || $kb -lt $best ]] && best=$kb
    done
    echo "$best"
}
mem_count=$(peak_kb "$cli" dbf-query "$db" --count)
mem_walk=$(peak_kb "$cli" dbf-query "$db")

echo
"$py" - "$work" "$size_kb" "$mem_count" "$mem_walk" <<'EOF'
import json, sys
work, size_kb, mem_count, mem_walk = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])

# Mean wall time and mean CPU time (user + system) per command. The targets are on wall time; the
# CPU column tells how much of a ratio is waiting (a busy machine, the index file's flush to disk).
def means(group):
    with open(f"{work}/{group}.json") as f:
        return {r["command"]: (r["mean"], r["user"] + r["system"]) for r in json.load(f)["results"]}

count, walk, index = means("count"), means("walk"), means("index")
ms = lambda s: f"{s * 1000:.1f} ms"

def timed(what, ours, other, faster, target, goal):
    (ow, oc), (tw, tc) = ours, other
    wall, cpu = (tw / ow, tc / oc) if faster else (ow / tw, oc / tc)
    return (what, ms(ow), ms(tw), wall, f"{cpu:.2f}x", target, goal(wall))

rows = [
    timed("filter --count vs pgdbf", count["quorvane-count"], count["pgdbf"], True, ">= 4x faster",
          lambda r: r >= 4),
    timed("filter --count vs dbfread", count["quorvane-count"], count["dbfread"], True, ">= 40x faster",
          lambda r: r >= 40),
    timed("all fields vs pgdbf", walk["quorvane-walk"], walk["pgdbf"], True, ">= 1x (no slower)",
          lambda r: r >= 1),
    timed("tag build vs sort", index["quorvane-index"], index["sort"], False, "<= 2x sort's time",
          lambda r: r <= 2),
    ("peak memory --count / file", f"{mem_count} KiB", f"{size_kb} KiB", mem_count / size_kb, "", "< 2x file size",
     mem_count / size_kb < 2),
    ("peak memory full walk / file", f"{mem_walk} KiB", f"{size_kb} KiB", mem_walk / size_kb, "", "< 2x file size",
     mem_walk / size_kb < 2),
]
print(f"{'comparison':<30} {'quorvane':>11} {'other':>11} {'ratio':>7} {'CPU':>7}  {'target':<18} result")
for what, ours, other, ratio, cpu, target, met in rows:
    print(f"{what:<30} {ours:>11} {other:>11} {ratio:>6.2f}x {cpu:>7}  {target:<18} {'met' if met else 'MISSED'}")
print("ratio: quorvane's speed-up in wall time (for the tag build: its time over sort's); "
      "CPU: the same in user + system time")
EOF
