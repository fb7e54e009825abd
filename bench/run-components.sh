#!/usr/bin/env bash
# Benchmark of the shapefile and table components: 1,000,000 lines of 20
# vertices with their rows, written with 50 WriteToSHP calls and with one.
# Usage: bench/run-components.sh [build folder] [lines]
set -euo pipefail
BUILD=${1:-build}
LINES=${2:-1000000}
EXE="$BUILD/bin/components_bench"
[ -x "$EXE" ] || { echo "missing $EXE (build first)" >&2; exit 1; }
OUT=$(mktemp -d "${BUILD}/bench-components.XXXXXX")
trap 'rm -rf "$OUT"' EXIT

run() {
    local writes=$1
    rm -f "$OUT"/bench.*
    /usr/bin/time -v "$EXE" "$OUT" "$LINES" 20 "$writes" >"$OUT/stdout" 2>"$OUT/time"
    local line rss wall user sys
    line=$(cat "$OUT/stdout")
    rss=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$OUT/time")
    wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' "$OUT/time")
    user=$(awk -F': ' '/User time/ {print $2}' "$OUT/time")
    sys=$(awk -F': ' '/System time/ {print $2}' "$OUT/time")
    echo "$line wall=$wall user=${user}s sys=${sys}s peak_rss_kb=$rss" >&2
    echo "$line" | sed -E 's/.*seconds=([0-9.]+).*/\1/'
}

echo "components: $LINES lines x 20 vertices, nine fields per row (DOS table)"
t50=$(run 50)
t1=$(run 1)
awk -v a="$t50" -v b="$t1" 'BEGIN { printf "50 writes / 1 write: %.3f\n", a / b }'
