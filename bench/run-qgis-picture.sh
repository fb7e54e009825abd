#!/usr/bin/env bash
# QGIS picture benchmark: the first full picture of the line layer of a
# database of BENCH_OBJECTS objects (default 300,000, about 240,000 lines)
# through the ZENT6 driver in PyQGIS (Debian's QGIS, /usr/bin/python3), with
# the driver's style (labels from 1:50 000, so none at the full extent)
# against the same layer with labels off and with labels at every scale (the
# style before labels had a scale). Each picture is a fresh process with the
# driver's cache of counts and extents emptied just before, as the first
# picture of a newly added layer. Rounds are interleaved, the order rotating;
# prints min / median / max of the picture's seconds.
#
#   bash bench/run-qgis-picture.sh <build-dir>
#   BENCH_OBJECTS=100000 BENCH_ROUNDS=3 bash bench/run-qgis-picture.sh build
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/stats.sh"

BUILD=${1:-build}
BIN=$(cd "$BUILD/bin" && pwd)
HERE=$(cd "$(dirname "$0")" && pwd)
OBJECTS=${BENCH_OBJECTS:-300000}
ROUNDS=${BENCH_ROUNDS:-5}
WORK=${BENCH_DIR:-$(cd "$BUILD" && pwd)/bench-qgis-picture}
BUILD_TYPE=$(awk -F= '/^CMAKE_BUILD_TYPE:/ { print $2 }' "$BUILD/CMakeCache.txt")

/usr/bin/python3 -c "import qgis.core" 2>/dev/null || { echo "run-qgis-picture: PyQGIS is needed (package python3-qgis)" >&2; exit 1; }
for f in zent6-bench-db gdalplugins/ogr_ZENT6.so; do
  [ -e "$BIN/$f" ] || { echo "run-qgis-picture: $BIN/$f is missing (build first)" >&2; exit 1; }
done

rm -rf "$WORK"
mkdir -p "$WORK"
trap '[ "${BENCH_KEEP:-0}" = 1 ] || rm -rf "$WORK"' EXIT
"$BIN/zent6-bench-db" --out "$WORK/db" --objects "$OBJECTS" --sheets 50 >/dev/null
sync
export GDAL_DRIVER_PATH="$BIN/gdalplugins" XDG_CACHE_HOME="$WORK/cache" QT_QPA_PLATFORM=offscreen
export HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/config"
mkdir -p "$HOME"

picture() {  # mode
  rm -rf "$XDG_CACHE_HOME"
  /usr/bin/python3 "$HERE/qgis_first_picture.py" "$WORK/db" "$1" 2>/dev/null | tail -1 >> "$WORK/$1.times"
}

modes=(style nolabels alllabels)
for round in $(seq "$ROUNDS"); do
  for i in 0 1 2; do
    picture "${modes[$(( (round + i) % 3 ))]}"
  done
done

echo "first full picture of the line layer, $OBJECTS objects, build type ${BUILD_TYPE:-none}, $ROUNDS rounds"
echo "  our style (labels from 1:50 000): $(seconds "$WORK/style.times")"
echo "  labels off:                       $(seconds "$WORK/nolabels.times")"
echo "  labels at every scale:            $(seconds "$WORK/alllabels.times")"
