#!/usr/bin/env bash
# Driver catalogue benchmark: a database whose catalogue has 65,535 КВС
# entries, each with an object file (131,070 layers), opened through the
# ZENT6 driver, against a floor in the same run (one entry, one file):
#   list   ogrinfo -q DB             (every layer's name: the whole listing)
#   one    ogrinfo -so DB 1_lines    (one layer by name: the others are never made)
# Rounds are interleaved; each command deletes its own previous output just
# before it runs. Prints min / median / max of the wall time and the median
# peak memory.
#
#   bash bench/run-gdal-catalogue.sh <build-dir>
#   BENCH_ENTRIES=20000 BENCH_ROUNDS=3 bash bench/run-gdal-catalogue.sh build
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/stats.sh"

BUILD=${1:-build}
BIN=$(cd "$BUILD/bin" && pwd)
ENTRIES=${BENCH_ENTRIES:-65535}
ROUNDS=${BENCH_ROUNDS:-5}
WORK=${BENCH_DIR:-$(cd "$BUILD" && pwd)/bench-gdal-catalogue}
BUILD_TYPE=$(awk -F= '/^CMAKE_BUILD_TYPE:/ { print $2 }' "$BUILD/CMakeCache.txt")

command -v ogrinfo >/dev/null || { echo "run-gdal-catalogue: ogrinfo is needed (package gdal-bin)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "run-gdal-catalogue: /usr/bin/time is needed (package time)" >&2; exit 1; }
for f in zent6-bench-catalogue gdalplugins/ogr_ZENT6.so; do
  [ -e "$BIN/$f" ] || { echo "run-gdal-catalogue: $BIN/$f is missing (build first)" >&2; exit 1; }
done

rm -rf "$WORK"
mkdir -p "$WORK"
trap '[ "${BENCH_KEEP:-0}" = 1 ] || rm -rf "$WORK"' EXIT

echo "== generating $ENTRIES entries with a file each, and 1 x 1"
"$BIN/zent6-bench-catalogue" --out "$WORK/big" --entries "$ENTRIES" --sheets 4 --files "$ENTRIES" >/dev/null
"$BIN/zent6-bench-catalogue" --out "$WORK/small" --entries 1 --sheets 1 --files 1 >/dev/null
sync
export GDAL_DRIVER_PATH="$BIN/gdalplugins"
# The counts' cache plays no part in listing; keep it out of the user's.
export XDG_CACHE_HOME="$WORK/cache"

run() {  # name ogrinfo-arguments...
  local name=$1
  shift
  rm -f "$WORK/$name.out"
  /usr/bin/time -f "%e %M" -a -o "$WORK/$name.times" ogrinfo "$@" > "$WORK/$name.out"
}

for round in $(seq "$ROUNDS"); do
  if [ $((round % 2)) = 1 ]; then order="small big"; else order="big small"; fi
  for size in $order; do
    run "list-$size" -q "$WORK/$size"
    run "one-$size" -so "$WORK/$size" 1_lines
  done
done

memory() {  # file
  awk '{ print $2 }' "$1" | sort -n | awk '{ v[NR] = $1 } END { printf "median peak %d MB", v[int((NR + 1) / 2)] / 1024 }'
}
echo
echo "driver catalogue, $ENTRIES entries ($(grep -c . "$WORK/list-big.out") layers listed), build type ${BUILD_TYPE:-none}, $ROUNDS rounds"
for task in list one; do
  echo "  $task $ENTRIES: $(seconds "$WORK/$task-big.times")  $(memory "$WORK/$task-big.times")"
  echo "  $task floor: $(seconds "$WORK/$task-small.times")  $(memory "$WORK/$task-small.times")"
done
