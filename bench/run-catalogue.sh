#!/usr/bin/env bash
# Catalogue benchmark: listing a database whose catalogue has 65,535 КВС
# entries and 8,000 sheets (4,000 object files) with `zent6-convert --list`,
# against a floor in the same run: the same command on a database of one
# entry and one sheet. Rounds are interleaved.
#
#   bash bench/run-catalogue.sh <build-dir>
#
# Goal: the large catalogue lists in under a second.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/stats.sh"

BUILD=${1:-build}
BIN=$(cd "$BUILD/bin" && pwd)
WORK=${BENCH_DIR:-$(cd "$BUILD" && pwd)/bench-catalogue}
ROUNDS=${BENCH_ROUNDS:-5}

for exe in zent6-bench-catalogue zent6-convert; do
  [ -x "$BIN/$exe" ] || { echo "run-catalogue: $BIN/$exe is missing (build first)" >&2; exit 1; }
done
[ -x /usr/bin/time ] || { echo "run-catalogue: /usr/bin/time is needed (package time)" >&2; exit 1; }

rm -rf "$WORK"
mkdir -p "$WORK"
trap '[ "${BENCH_KEEP:-0}" = 1 ] || rm -rf "$WORK"' EXIT

echo "== generating 65535 entries x 8000 sheets, and 1 x 1"
"$BIN/zent6-bench-catalogue" --out "$WORK/big"
"$BIN/zent6-bench-catalogue" --out "$WORK/small" --entries 1 --sheets 1 --files 1
sync

# One listing; appends its elapsed seconds to the named file.
list() {  # db name
  rm -f "$WORK/$2.out"
  /usr/bin/time -f "%e" -a -o "$WORK/$2.times" "$BIN/zent6-convert" --db "$1" --list > "$WORK/$2.out"
}

for _ in $(seq "$ROUNDS"); do
  list "$WORK/small" small
  list "$WORK/big" big
done

echo
echo "catalogue listing ($(grep -c . "$WORK/big.out") lines), build type $(grep -m1 CMAKE_BUILD_TYPE "$BUILD/CMakeCache.txt" | cut -d= -f2)"
echo "  65535 x 8000: $(seconds "$WORK/big.times")   (goal < 1 s)"
echo "  floor 1 x 1:  $(seconds "$WORK/small.times")"
