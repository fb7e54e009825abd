#!/usr/bin/env bash
# Footprint benchmark: what the tool and the driver cost the programs that
# load them, apart from their work.
#   convert    zent6-convert on a database of BENCH_OBJECTS objects (default
#              1,000,000) on 50 sheets into both shapefiles: peak memory
#   help       zent6-convert --help: start-up (loading the program and its
#              libraries)
#   formats    ogrinfo --formats with the ZENT6 driver on GDAL_DRIVER_PATH
#   plain      ogrinfo --formats with an empty GDAL_DRIVER_PATH (no plugin)
# in interleaved rounds whose order alternates; each command deletes its own
# previous output just before it runs. Prints min / median / max of the wall
# time and of the peak memory, and the driver's cost per round (formats -
# plain).
#
#   bash bench/run-footprint.sh <release-build-dir>
#   BENCH_OBJECTS=200000 BENCH_ROUNDS=3 bash bench/run-footprint.sh build-release
#
# Goals: the conversion's peak memory <= 30 MB; the driver adds no GUI
# toolkit to a GDAL program (a few MB at most to ogrinfo --formats).
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/stats.sh"

BUILD=${1:-build-release}
BIN=$(cd "$BUILD/bin" && pwd)
OBJECTS=${BENCH_OBJECTS:-1000000}
ROUNDS=${BENCH_ROUNDS:-5}
WORK=${BENCH_DIR:-$(cd "$BUILD" && pwd)/bench-footprint}
BUILD_TYPE=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$BUILD/CMakeCache.txt" 2>/dev/null || true)

for f in zent6-bench-db zent6-convert gdalplugins/ogr_ZENT6.so Zent6.pal; do
  [ -e "$BIN/$f" ] || { echo "run-footprint: $BIN/$f is missing (build first)" >&2; exit 1; }
done
command -v ogrinfo >/dev/null || { echo "run-footprint: ogrinfo is needed (package gdal-bin)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "run-footprint: /usr/bin/time is needed (package time)" >&2; exit 1; }

rm -rf "$WORK"
mkdir -p "$WORK/noplugins"
trap '[ "${BENCH_KEEP:-0}" = 1 ] || rm -rf "$WORK"' EXIT
"$BIN/zent6-bench-db" --out "$WORK/db" --objects "$OBJECTS" --sheets 50 >/dev/null
sync

# run NAME command...: appends "wall_s rss_kb" of one run to $WORK/NAME.
run() {
  local name=$1; shift
  local t0 t1
  t0=$(date +%s.%N)
  /usr/bin/time -f %M -o "$WORK/$name.rss" "$@" >"$WORK/$name.out" 2>"$WORK/$name.err" ||
    { echo "run-footprint: $name failed:" >&2; cat "$WORK/$name.err" >&2; exit 1; }
  t1=$(date +%s.%N)
  echo "$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.4f", b - a }') $(tail -n 1 "$WORK/$name.rss")" >> "$WORK/$name"
}

convert() {
  rm -rf "$WORK/out" && mkdir -p "$WORK/out"
  run convert "$BIN/zent6-convert" --db "$WORK/db" --kvs 1 --quiet --palette "$BIN/Zent6.pal" --mode overwrite \
    --points "$WORK/out/points.shp" --lines "$WORK/out/lines.shp"
}
help() { run help "$BIN/zent6-convert" --help; }
formats() { run formats env GDAL_DRIVER_PATH="$BIN/gdalplugins" ogrinfo --formats; }
plain() { run plain env GDAL_DRIVER_PATH="$WORK/noplugins" ogrinfo --formats; }

for r in $(seq "$ROUNDS"); do
  echo "== round $r of $ROUNDS"
  if (( r % 2 )); then
    convert; help; formats; plain
  else
    plain; formats; help; convert
  fi
done
grep -q '^  ZENT6 ' "$WORK/formats.out" || { echo "run-footprint: ogrinfo does not list the ZENT6 driver" >&2; exit 1; }
! grep -q '^  ZENT6 ' "$WORK/plain.out" || { echo "run-footprint: the plain ogrinfo lists the ZENT6 driver" >&2; exit 1; }

label() {
  case $1 in
    convert) echo "zent6-convert, $OBJECTS objects" ;;
    help) echo "zent6-convert --help" ;;
    formats) echo "ogrinfo --formats, with the driver" ;;
    plain) echo "ogrinfo --formats, without it" ;;
  esac
}
echo
echo "${BUILD_TYPE:-unknown} build, $ROUNDS interleaved rounds; min / median / max;" \
     "GDAL $(gdal-config --version 2>/dev/null || ogrinfo --version | awk '{ print $2 }' | tr -d ,)"
printf "%-38s %-26s %s\n" "" "wall s" "peak RSS MB"
for name in convert help formats plain; do
  read -r lo med hi <<<"$(stats "$WORK/$name" 1)"
  read -r mlo mmed mhi <<<"$(stats "$WORK/$name" 2)"
  printf "%-38s %-26s %s\n" "$(label $name)" "$lo / $med / $hi" \
    "$(awk -v a="$mlo" -v b="$mmed" -v c="$mhi" 'BEGIN { printf "%.1f / %.1f / %.1f", a / 1024, b / 1024, c / 1024 }')"
done
paste -d' ' "$WORK/formats" "$WORK/plain" | awk '{ print ($2 - $4) / 1024, $1 - $3 }' | sort -g |
  awk '{ m[NR] = $1; t[NR] = $2 } END { printf "the driver in ogrinfo --formats per round: +%.1f MB (min) +%.1f MB (median) +%.1f MB (max) peak RSS\n", m[1], m[int((NR + 1) / 2)], m[NR] }'
read -r _ med hi <<<"$(stats "$WORK/convert" 2)"
echo "goal: conversion peak RSS <= 30 MB: median $(awk -v k="$med" 'BEGIN { printf "%.1f", k / 1024 }') MB," \
     "max $(awk -v k="$hi" 'BEGIN { printf "%.1f", k / 1024 }') MB"
