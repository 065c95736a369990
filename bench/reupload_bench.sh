#!/usr/bin/env bash
# What a re-upload costs against the first upload: quorvane-cli ch-upload of N channels (default
# 500) with snapshot and read-back, to the simulated BC780XLT on a pseudo-terminal at 19200 baud
# (the simulator paces its replies at that speed). The first upload writes every channel; the
# re-upload, after 5 rows changed, writes those 5 and reads back only them. A third run with
# --write-all shows what the re-upload cost before.
#   bench/reupload_bench.sh [BUILD_DIR] [CHANNELS]
set -euo pipefail
build="${1:-build}"
channels="${2:-500}"
cli="$build/src/cli/quorvane-cli"
sim="$build/sim/quorvane-scanner-sim"
for p in "$cli" "$sim"; do
    [ -x "$p" ] || { echo "no $p: build first" >&2; exit 1; }
done
work="$(mktemp -d)"
simpid=
cleanup() {
    [ -n "$simpid" ] && kill "$simpid" 2> /dev/null && wait "$simpid" 2> /dev/null
    rm -rf "$work"
}
trap cleanup EXIT
export QUORVANE_SETTINGS="$work/settings.ini"

"$sim" --model BC780XLT --baud 19200 > "$work/sim.out" &
simpid=$!
for _ in $(seq 50); do
    [ -s "$work/sim.out" ] && break
    sleep 0.1
done
port="$(head -n 1 "$work/sim.out")"

# Every channel with a tone, a tag, a delay and a step size; the changed file moves 5 of them.
rows() {
    awk -v n="$channels" -v changed="$1" 'BEGIN {
        for (c = 1; c <= n; c++) {
            mhz = 851 + c * 0.0125
            if (changed && c % 100 == 50) mhz += 1
            printf "\t%d\tNFM\t%.4f\t%s\tF\t\t\t\tCHANNEL %d\tF\tF\tT\t2\tF\t.0125\tF\tF\tF\tF\n",
                c, mhz, c % 2 ? "-100.0" : "23.0", c
        }
    }'
}
for f in FIRST CHANGED; do
    "$cli" ch-new "$work/$f.DBF" > /dev/null
    rows "$([ $f = CHANGED ] && echo 1 || echo 0)" | "$cli" ch-add "$work/$f.DBF"
done

upload() {
    local label="$1" file="$2"; shift 2
    local start end
    start=$(date +%s.%N)
    # A machine under load may time out a read; the snapshot then names it and the upload goes on.
    local rc=0
    "$cli" ch-upload "$work/$file.DBF" --port "$port" --model 3 --data "$work" --allow-incomplete-snapshot "$@" \
        > "$work/out.txt" 2> "$work/err.txt" || rc=$?
    end=$(date +%s.%N)
    grep -q ' channels written' "$work/out.txt" || { cat "$work/err.txt" >&2; exit 1; }
    awk -v a="$start" -v b="$end" 'BEGIN { print b - a }'
    echo "$label: $(grep ' channels written' "$work/out.txt")$([ $rc = 0 ] || echo " (exit $rc: $(tail -n 1 "$work/err.txt"))")" >&2
}
echo "BC780XLT, $channels channels, 19200 baud, snapshot + upload + read-back (quorvane-cli on a pty)"
first=$(upload "first upload" FIRST)
again=$(upload "re-upload after 5 changed" CHANGED)
upload "first upload again" FIRST > /dev/null
all=$(upload "re-upload after 5 changed, --write-all" CHANGED --write-all)
printf 'first upload:                    %7.1f s\n' "$first"
ratio() { awk -v a="$1" -v b="$first" 'BEGIN { printf "%.2f", a / b }'; }
printf 're-upload after 5 changed:       %7.1f s  (%sx the first)\n' "$again" "$(ratio "$again")"
printf 'the same with --write-all:       %7.1f s  (%sx the first)\n' "$all" "$(ratio "$all")"
