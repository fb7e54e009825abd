#!/usr/bin/env bash
# GDAL benchmark: GDAL's tools reading a database through the ZENT6 driver
# against the same tools reading the converter's shapefiles of that database
# with GDAL's own shapefile driver. A database of BENCH_OBJECTS objects
# (default 1,000,000) on 50 sheets is converted once (zent6-convert --all,
# timed once for reference); then, in interleaved rounds whose order
# alternates:
#   info   ogrinfo -al -so   (every layer's summary: count, extent, fields)
#   first  the same through the driver with its cache of counts and extents
#          emptied just before (the first open of a database reads every
#          coordinate; later opens use what it remembered)
#   gpkg   ogr2ogr -f GPKG   (everything into a GeoPackage)
# each through the driver (folder) and through the shapefiles (folder of
# .shp). Each command deletes its own previous output just before it runs.
# Prints min / median / max of the wall time and the median peak memory,
# and per task the ratio shapefiles / driver per round (above 1: the driver
# is faster). The goal: the driver no slower than the shapefiles.
#
#   bash bench/run-gdal.sh <build-dir>
#   BENCH_OBJECTS=200000 BENCH_ROUNDS=3 bash bench/run-gdal.sh build
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/stats.sh"

BUILD=${1:-build}
BIN=$(cd "$BUILD/bin" && pwd)
OBJECTS=${BENCH_OBJECTS:-1000000}
ROUNDS=${BENCH_ROUNDS:-5}
WORK=${BENCH_DIR:-$(cd "$BUILD" && pwd)/bench-gdal}
BUILD_TYPE=$(awk -F= '/^CMAKE_BUILD_TYPE:/ { print $2 }' "$BUILD/CMakeCache.txt")

for tool in ogr2ogr ogrinfo; do
  command -v $tool >/dev/null || { echo "run-gdal: $tool is needed (package gdal-bin)" >&2; exit 1; }
done
for f in zent6-bench-db zent6-convert gdalplugins/ogr_ZENT6.so; do
  [ -e "$BIN/$f" ] || { echo "run-gdal: $BIN/$f is missing (build first)" >&2; exit 1; }
done

rm -rf "$WORK"
mkdir -p "$WORK"
trap '[ "${BENCH_KEEP:-0}" = 1 ] || rm -rf "$WORK"' EXIT
"$BIN/zent6-bench-db" --out "$WORK/db" --objects "$OBJECTS" --sheets 50 >/dev/null
export GDAL_DRIVER_PATH="$BIN/gdalplugins"
# The driver's cache of counts and extents, kept inside the work folder.
export XDG_CACHE_HOME="$WORK/cache"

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

# The shapefiles GDAL's shapefile driver reads: the converter's output of the
# same database, tables in cp1251 with their .cpg (GDAL decodes them to UTF-8
# as the driver decodes cp866).
run convert "$BIN/zent6-convert" --db "$WORK/db" --all --out-dir "$WORK/shp" --mode overwrite --quiet \
  --encoding windows --palette "$BIN/Zent6.pal"

info_zent6() { ogrinfo -ro -al -so "$WORK/db"; }
first_zent6() { rm -rf "$XDG_CACHE_HOME"; ogrinfo -ro -al -so "$WORK/db"; }
info_shp() { ogrinfo -ro -al -so "$WORK/shp"; }
gpkg_zent6() { rm -f "$WORK/zent6.gpkg"; ogr2ogr -f GPKG "$WORK/zent6.gpkg" "$WORK/db"; }
gpkg_shp() { rm -f "$WORK/shp.gpkg"; ogr2ogr -f GPKG "$WORK/shp.gpkg" "$WORK/shp"; }
export -f info_zent6 first_zent6 info_shp gpkg_zent6 gpkg_shp
export WORK
# The driver remembers a file only once it has stood unchanged for two
# seconds; the conversion above usually takes longer, but not always.
sleep 2

echo "== $OBJECTS objects on 50 sheets, $ROUNDS interleaved rounds, build type ${BUILD_TYPE:-unknown}," \
     "GDAL $(gdal-config --version 2>/dev/null || ogrinfo --version | awk '{ print $2 }' | tr -d ,)"
for r in $(seq "$ROUNDS"); do
  for task in info gpkg; do
    if (( r % 2 )); then
      run ${task}-zent6 bash -c ${task}_zent6; run ${task}-shp bash -c ${task}_shp
    else
      run ${task}-shp bash -c ${task}_shp; run ${task}-zent6 bash -c ${task}_zent6
    fi
  done
  # Last in the round, so that the other commands find the cache filled.
  run first-zent6 bash -c first_zent6
done

label() {
  case $1 in
    info-zent6) echo "ogrinfo -al -so, ZENT6 driver" ;;
    info-shp) echo "ogrinfo -al -so, shapefiles" ;;
    first-zent6) echo "ogrinfo -al -so, driver, 1st open" ;;
    gpkg-zent6) echo "ogr2ogr -f GPKG, ZENT6 driver" ;;
    gpkg-shp) echo "ogr2ogr -f GPKG, shapefiles" ;;
    convert) echo "(once) zent6-convert --all" ;;
  esac
}
printf "%-34s %-26s %s\n" "" "wall s (min/median/max)" "peak RSS MB (median)"
for name in info-zent6 first-zent6 info-shp gpkg-zent6 gpkg-shp convert; do
  read -r lo med hi <<<"$(stats "$WORK/$name" 1)"
  read -r _ rss _ <<<"$(stats "$WORK/$name" 2)"
  printf "%-34s %-26s %s\n" "$(label $name)" "$lo / $med / $hi" "$(awk -v k="$rss" 'BEGIN { printf "%.1f", k / 1024 }')"
done
for task in info first gpkg; do
  paste -d' ' "$WORK/$task-zent6" "$WORK/${task/first/info}-shp" | awk '{ print $3 / $1 }' | sort -g |
    awk -v t="$task" '{ v[NR] = $1 } END { printf "%s: shapefiles / driver per round: min %.2f median %.2f max %.2f\n", t, v[1], v[int((NR + 1) / 2)], v[NR] }'
done
