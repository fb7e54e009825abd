#!/usr/bin/env bash
# Benchmark of the symbol engine: a library of 10,000 signs opened through
# the two bindings and its first level built, against the floor of parsing
# the same file as plain JSON; min / median / max over interleaved rounds.
# Usage: bench/run-glyeng.sh [build folder] [signs] [rounds]
set -euo pipefail
BUILD=${1:-build}
SIGNS=${2:-10000}
ROUNDS=${3:-15}
EXE="$BUILD/bin/glyeng_bench"
[ -x "$EXE" ] || { echo "missing $EXE (build first)" >&2; exit 1; }
OUT=$(mktemp -d "${BUILD}/bench-glyeng.XXXXXX")
trap 'rm -rf "$OUT"' EXIT
/usr/bin/time -v "$EXE" "$OUT" "$SIGNS" "$ROUNDS" 2>"$OUT/time"
ls -l "$OUT"/*.gly | awk '{ printf "library file %s: %.1f MB\n", $NF, $5 / 1048576 }'
awk -F': ' '/Maximum resident set size/ { printf "peak RSS of the whole run: %.1f MB\n", $2 / 1024 }' "$OUT/time"
