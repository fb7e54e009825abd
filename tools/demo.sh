#!/usr/bin/env bash
# make demo: converts the sample database with zent6-convert, every КВС entry
# with all its sheets, once with DOS (cp866) and once with Windows (cp1251)
# tables, into <build>/demo-out/dos and <build>/demo-out/windows; the second
# time in the coordinate system the data suggest (--srs auto), with the sheet
# index grid (--frames).
#
#   bash tools/demo.sh <build-dir>
set -euo pipefail

BUILD=${1:-build}
BIN="$BUILD/bin"
DB="$BUILD/sample/db"
OUT="$BUILD/demo-out"

[ -x "$BIN/zent6-convert" ] || { echo "demo: $BIN/zent6-convert is missing (build first)" >&2; exit 1; }
# The build generates both; make them here when an older build lacks them.
[ -f "$DB/ZENTBASE" ] || "$BIN/zent6-gen" --out "$DB"
[ -f "$BIN/Zent6.pal" ] || "$BIN/zent6-gen" --palette "$BIN/Zent6.pal"

rm -rf "$OUT"
mkdir -p "$OUT"

run() {
  echo "\$ zent6-convert $*"
  "$BIN/zent6-convert" "$@"
  echo
}

run --db "$DB" --list
run --db "$DB" --all --out-dir "$OUT/dos" --mode overwrite --encoding dos --palette "$BIN/Zent6.pal"
run --db "$DB" --all --out-dir "$OUT/windows" --mode overwrite --encoding windows --palette "$BIN/Zent6.pal" \
    --srs auto --frames "$OUT/windows/sheets.shp"
for enc in dos windows; do
  echo "$OUT/$enc: $(ls "$OUT/$enc" | wc -l) files, $(ls "$OUT/$enc" | grep -c '\.shp$') shapefiles" \
       "($(ls "$OUT/$enc" | grep -c '\.prj$') with a .prj)"
done
