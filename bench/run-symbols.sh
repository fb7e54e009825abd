#!/usr/bin/env bash
# Symbol sample painter: one 160 × 100 sample per kind of sign of the sample
# library, as the browser's hover preview paints it (fresh painter and
# bindings, drawing, clipboard copy), beside the floor of a sample that draws
# nothing. Goal: median under 5 ms for every kind.
#
#   bash bench/run-symbols.sh [build folder] [rounds]
set -euo pipefail
BUILD=${1:-build}
ROUNDS=${2:-300}
EXE="$BUILD/bin/symbols_bench"
LIBRARY=${BENCH_LIBRARY:-$BUILD/bin/symbols/topo25-100.gly}
[ -x "$EXE" ] || { echo "run-symbols: $EXE is missing (build first)" >&2; exit 1; }
if [ ! -f "$LIBRARY" ]; then
  echo "run-symbols: no symbol library at $LIBRARY (set BENCH_LIBRARY); skipped" >&2
  exit 0
fi
[ -x /usr/bin/time ] || { echo "run-symbols: /usr/bin/time is needed (package time)" >&2; exit 1; }
OUT="$BUILD/bench-symbols.txt"
rm -f "$OUT" "$OUT.time"
QT_QPA_PLATFORM=offscreen /usr/bin/time -v "$EXE" "$LIBRARY" "$ROUNDS" >"$OUT" 2>"$OUT.time"
cat "$OUT"
awk -F': ' '/Maximum resident set size/ {print "peak RSS (kB): " $2} /Elapsed \(wall clock\)/ {print "wall: " $2}' "$OUT.time"
