#!/usr/bin/env bash
# Times each export of a 100,000-talkgroup view (wall time and peak memory) through quorvane-cli,
# beside a plain count over the same file for the cost of opening the table.
#   bench/export_bench.sh [BUILD_DIR] [RECORDS]
set -euo pipefail
build="${1:-build}"
records="${2:-100000}"
cli="$build/src/cli/quorvane-cli"
[ -x "$cli" ] || { echo "no $cli: build first" >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export QUORVANE_SETTINGS="$work/settings.ini"
printf '[Report%%20Settings]\nInclude%%20Notes=1\nInclude%%20Custom%%20Text=1\nInclude%%20Date%%20Field=1\n' \
    > "$QUORVANE_SETTINGS"
mkdir "$work/ref"
"$cli" ref-init "$work/ref" > /dev/null
"$cli" tg-new "$work/QVFILE1.DBF"
# 200 systems, each with a systems record and 20 frequencies, and records that need escaping.
awk -v n="$records" 'BEGIN {
    for (i = 0; i < n; i++)
        printf "System %03d\t%d\tUnit <%d>\tAgency %d\tClass %d\tService & %d\tNotes, \"%d\"\t%c\t%d\tF\t03/15/2024\tTXT%d\t%d.5\tT\n",
            i % 200, 1000 + i, i, i % 50, i % 12, i, i, 65 + i % 10, i % 100, i, i % 32
}' | "$cli" tg-add "$work/QVFILE1.DBF"
awk 'BEGIN { for (s = 0; s < 200; s++) printf "System %03d\tMotorola\tType II\tNotes of %d\t\t2\n", s, s }' \
    | "$cli" dbf-append "$work/ref/QVSYSTMS.DBF"
awk 'BEGIN { for (s = 0; s < 200; s++) for (c = 1; c <= 20; c++)
    printf "System %03d\t%d\t%.4f\tCALL%d\tF\tfreq notes\tHill\n", s, c, 851 + c * 0.0125, c }' \
    | "$cli" dbf-append "$work/ref/QVFREQS.DBF"
"$cli" tg-open "$work/QVFILE1.DBF" > /dev/null

measure() {
    local label="$1"; shift
    /usr/bin/time -f "$label: %e s wall, %M KB peak" "$@" > /dev/null
}
measure "open and count (baseline)" "$cli" dbf-query "$work/QVFILE1.DBF" --count
for kind in csv grp html; do
    measure "export $kind" "$cli" export "$kind" --db "$work/QVFILE1.DBF" --refdir "$work/ref" \
        "$work/out.$kind" --order Default
    echo "    $(stat -c %s "$work/out.$kind") bytes written"
done
