#!/usr/bin/env bash
# GDAL benchmark: a database of BENCH_OBJECTS objects (default 1,000,000) on
# 50 sheets into a GeoPackage, two ways, in interleaved rounds:
#   direct  ogr2ogr -f GPKG reading the folder through the ZENT6 driver plugin
#   via-shp zent6-convert to shapefiles, then ogr2ogr shapefile -> GPKG
# Each command deletes its own previous output just before it runs. Prints
# min / median / max of the wall time and of peak memory, and the ratio.
#
#   bash bench/run-gdal.sh <build-dir>
#   BENCH_OBJECTS=200000 BENCH_ROUNDS=3 bash bench/run-gdal.sh build
set -euo pipefail

BUILD=${1:-build}
BIN=$(cd "$BUILD/bin" && pwd)
OBJECTS=${BENCH_OBJECTS:-1000000}
ROUNDS=${BENCH_ROUNDS:-3}
WORK=${BENCH_DIR:-$(cd "$BUILD" && pwd)/bench-gdal}
BUILD_TYPE=$(awk -F= '/^CMAKE_BUILD_TYPE:/ { print $2 }' "$BUILD/CMakeCache.txt")

command -v ogr2ogr >/dev/null || { echo "run-gdal: ogr2ogr is needed (package gdal-bin)" >&2; exit 1; }
for f in zent6-bench-db zent6-convert gdalplugins/ogr_ZENT6.so; do
  [ -e "$BIN/$f" ] || { echo "run-gdal: $BIN/$f is missing (build first)" >&2; exit 1; }
done

rm -rf "$WORK"
mkdir -p "$WORK"
trap '[ "${BENCH_KEEP:-0}" = 1 ] || rm -rf "$WORK"' EXIT
"$BIN/zent6-bench-db" --out "$WORK/db" --objects "$OBJECTS" --sheets 50 >/dev/null
export GDAL_DRIVER_PATH="$BIN/gdalplugins"

now() { date +%s.%N; }
# run NAME command...: times the command, appends "secs rss_kb" to $WORK/NAME.
run() {
  local name=$1; shift
  local t0 t1
  t0=$(now)
  /usr/bin/time -f %M -o "$WORK/$name.rss" "$@" >/dev/null 2>"$WORK/$name.err" ||
    { echo "run-gdal: $name failed:" >&2; cat "$WORK/$name.err" >&2; exit 1; }
  t1=$(now)
  echo "$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", b - a }') $(cat "$WORK/$name.rss")" >> "$WORK/$name"
}

direct() {
  rm -f "$WORK/direct.gpkg"
  ogr2ogr -f GPKG "$WORK/direct.gpkg" "$WORK/db"
}
via_shp() {
  rm -rf "$WORK/shp" "$WORK/via.gpkg"
  "$BIN/zent6-convert" --db "$WORK/db" --all --out-dir "$WORK/shp" --mode overwrite --quiet \
    --encoding windows --palette "$BIN/Zent6.pal"
  ogr2ogr -f GPKG "$WORK/via.gpkg" "$WORK/shp"
}
export -f direct via_shp
export WORK BIN

echo "== $OBJECTS objects on 50 sheets, $ROUNDS interleaved rounds, build type ${BUILD_TYPE:-unknown}"
for r in $(seq "$ROUNDS"); do
  if (( r % 2 )); then
    run direct bash -c direct; run via bash -c via_shp
  else
    run via bash -c via_shp; run direct bash -c direct
  fi
done

stats() {  # file column -> "min median max"
  awk -v c="$2" '{ print $c }' "$1" | sort -g | awk '{ v[NR] = $1 } END {
    m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%s %s %s", v[1], m, v[NR] }'
}
printf "%-40s %-26s %s\n" "" "wall s (min/median/max)" "peak RSS MB (median)"
for name in direct via; do
  read -r lo med hi <<<"$(stats "$WORK/$name" 1)"
  read -r _ rss _ <<<"$(stats "$WORK/$name" 2)"
  label=$([ $name = direct ] && echo "ogr2ogr through the ZENT6 driver" || echo "zent6-convert + ogr2ogr from shapefiles")
  printf "%-40s %-26s %s\n" "$label" "$lo / $med / $hi" "$(awk -v k="$rss" 'BEGIN { printf "%.1f", k / 1024 }')"
done
paste -d' ' "$WORK/direct" "$WORK/via" | awk '{ print $3 / $1 }' | sort -g |
  awk '{ v[NR] = $1 } END { printf "ratio via-shp / direct per round: min %.2f median %.2f max %.2f\n", v[1], v[int((NR + 1) / 2)], v[NR] }'
