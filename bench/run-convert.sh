#!/usr/bin/env bash
# Conversion benchmark: a database of 1,000,000 objects (about one in five a
# point, lines of 20 vertices on average) on 50 sheets, converted with all
# sheets into both shapefiles; the I/O floor of this machine measured right
# beside it (reading the same object files, writing as many bytes as the
# outputs hold); and the same objects on 1 sheet for the sheet ratio.
#
#   bash bench/run-convert.sh <build-dir>
#   BENCH_OBJECTS=200000 bash bench/run-convert.sh build   # a smaller run
#
# Goals: conversion within 3 x the I/O floor, peak memory under 64 MB, the
# ratio 50 sheets / 1 sheet under 1.2.
set -euo pipefail

BUILD=${1:-build}
BIN=$(cd "$BUILD/bin" && pwd)
OBJECTS=${BENCH_OBJECTS:-1000000}
WORK=${BENCH_DIR:-$(cd "$BUILD" && pwd)/bench-convert}

for exe in zent6-bench-db zent6-convert; do
  [ -x "$BIN/$exe" ] || { echo "run-convert: $BIN/$exe is missing (build first)" >&2; exit 1; }
done
[ -x /usr/bin/time ] || { echo "run-convert: /usr/bin/time is needed (package time)" >&2; exit 1; }

rm -rf "$WORK"
mkdir -p "$WORK"
trap '[ "${BENCH_KEEP:-0}" = 1 ] || rm -rf "$WORK"' EXIT
PALETTE="$BIN/Zent6.pal"
[ -f "$PALETTE" ] || { echo "run-convert: $PALETTE is missing (build first)" >&2; exit 1; }

now() { date +%s.%N; }
secs() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b - a }'; }

echo "== generating $OBJECTS objects on 50 sheets and on 1 sheet"
"$BIN/zent6-bench-db" --out "$WORK/db50" --objects "$OBJECTS" --sheets 50
"$BIN/zent6-bench-db" --out "$WORK/db1" --objects "$OBJECTS" --sheets 1
sync

# One conversion; prints seconds and peak RSS in kB into the named variables.
convert() {  # db out
  mkdir -p "$2"
  local t0 t1
  t0=$(now)
  /usr/bin/time -v -o "$2.time" "$BIN/zent6-convert" --db "$1" --kvs 1 --mode overwrite --quiet \
    --palette "$PALETTE" --points "$2/points.shp" --lines "$2/lines.shp"
  t1=$(now)
  CONVERT_SECS=$(secs "$t0" "$t1")
  CONVERT_RSS=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$2.time")
}

echo "== converting, 50 sheets"
convert "$WORK/db50" "$WORK/out50"
T50=$CONVERT_SECS; RSS50=$CONVERT_RSS
IN_BYTES=$(cat "$WORK"/db50/r42l1.* | wc -c)
OUT_BYTES=$(cat "$WORK"/out50/* | wc -c)

echo "== I/O floor: reading the object files, writing $OUT_BYTES bytes"
t0=$(now)
cat "$WORK"/db50/r42l1.* > /dev/null
dd if=/dev/zero of="$WORK/floor.bin" bs=1M count=$(( (OUT_BYTES + 1048575) / 1048576 )) status=none
t1=$(now)
FLOOR=$(secs "$t0" "$t1")
rm -f "$WORK/floor.bin"
rm -rf "$WORK/out50"

echo "== converting, 1 sheet"
convert "$WORK/db1" "$WORK/out1"
T1=$CONVERT_SECS; RSS1=$CONVERT_RSS

awk -v n="$OBJECTS" -v t50="$T50" -v t1="$T1" -v in_b="$IN_BYTES" -v out_b="$OUT_BYTES" \
    -v rss50="$RSS50" -v rss1="$RSS1" -v floor="$FLOOR" 'BEGIN {
  printf "\nconversion of %d objects, 50 sheets, both shapefiles\n", n
  printf "  time                 %8.2f s\n", t50
  printf "  objects per second   %8.0f\n", n / t50
  printf "  input                %8.1f MB, %.1f MB/s\n", in_b / 1e6, in_b / 1e6 / t50
  printf "  output               %8.1f MB\n", out_b / 1e6
  printf "  peak resident memory %8.1f MB (goal < 64)\n", rss50 / 1024
  printf "  I/O floor            %8.2f s (cat of the input, dd of the output size)\n", floor
  printf "  conversion / floor   %8.2f (goal < 3)\n", t50 / (floor > 0 ? floor : 0.01)
  printf "same objects on 1 sheet\n"
  printf "  time                 %8.2f s, peak %.1f MB\n", t1, rss1 / 1024
  printf "  50 sheets / 1 sheet  %8.2f (goal < 1.2)\n", t50 / t1
}'
