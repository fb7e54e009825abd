#!/usr/bin/env bash
# Benchmark of the smart list in custom mode: 1,000,000 rows inserted, sorted
# by each of the four column types (and back), scrolled to the end; peak
# memory from /usr/bin/time. Goal: every step under 1 s, memory under 300 MB.
# Rounds alternate the bulk fill (view told once) and the row-by-row fill.
# Usage: bench/run-lists.sh [build folder] [rows] [rounds]
set -euo pipefail
BUILD=${1:-build}
ROWS=${2:-1000000}
ROUNDS=${3:-3}
EXE="$BUILD/bin/lists_bench"
[ -x "$EXE" ] || { echo "missing $EXE (build first)" >&2; exit 1; }
OUT=$(mktemp -d "${BUILD}/bench-lists.XXXXXX")
trap 'rm -rf "$OUT"' EXIT

for round in $(seq 1 "$ROUNDS"); do
    for redraw in 0 1; do
        rm -f "$OUT/time.$redraw.$round" "$OUT/out.$redraw.$round"
        /usr/bin/time -v "$EXE" "$ROWS" "$redraw" >"$OUT/out.$redraw.$round" 2>"$OUT/time.$redraw.$round"
        rss=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$OUT/time.$redraw.$round")
        echo "$(cat "$OUT/out.$redraw.$round") peak_rss_mb=$((rss / 1024))" >>"$OUT/all"
    done
done
head -1 "$OUT/all" | grep -o 'build=[^ ]*'
python3 - "$OUT/all" <<'PY'
import re, statistics, sys
rows = [dict(re.findall(r'(\w+)=([^ ]+)', line)) for line in open(sys.argv[1])]
for redraw in ('0', '1'):
    sel = [r for r in rows if r['redraw'] == redraw]
    print('fill: ' + ('bulk (SetRedraw off)' if redraw == '0' else 'row by row (view told of every row)') +
          f', {sel[0]["rows"]} rows, {len(sel)} rounds')
    for key in sel[0]:
        if key.endswith('_ms') or key.endswith('_mb') or key == 'rows_asked_at_end':
            v = sorted(float(r[key]) for r in sel)
            print(f'  {key:28s} min {v[0]:9.1f}  median {statistics.median(v):9.1f}  max {v[-1]:9.1f}')
PY
