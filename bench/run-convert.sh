#!/usr/bin/env bash
# Conversion benchmark. A database of 1,000,000 objects (about one in five a
# point, lines of 20 vertices on average) on 50 sheets is converted with all
# sheets into both shapefiles, and measured in interleaved rounds against:
#   - the durable I/O floor: cat of the same object files + dd of as many
#     bytes as the outputs hold, with one fsync (conv=fsync);
#   - the same floor without fsync (the page cache only);
#   - ogr2ogr -lco ENCODING=CP1251 copying our own output (when installed);
#   - the same objects on 1 sheet (the sheet ratio).
# Then add mode: 1,000,000 objects added to 1,000,000 existing ones against
# 2,000,000 written fresh, and (BENCH_BIG=1, the default) the peak memory of
# adding to 5,000,000 existing objects.
#
# Every command deletes its own previous output just before it runs, and
# starts once what the others left unwritten is on the disk (neither timed);
# ratios are taken within a round; min / median / max over the rounds.
#
#   bash bench/run-convert.sh <release-build-dir>
#   BENCH_OBJECTS=200000 BENCH_ROUNDS=3 BENCH_BIG=0 bash bench/run-convert.sh build-release
#
# Goals: conversion <= 2.0 x the durable floor, >= 10 x faster than ogr2ogr,
# peak memory <= 64 MB, 50 sheets / 1 sheet <= 1.2; add mode <= 1.3 x
# writing all objects fresh, its memory <= 64 MB with 5,000,000 existing.
set -euo pipefail

BUILD=${1:-build-release}
BIN=$(cd "$BUILD/bin" && pwd)
OBJECTS=${BENCH_OBJECTS:-1000000}
ROUNDS=${BENCH_ROUNDS:-5}
BIG=${BENCH_BIG:-1}
WORK=${BENCH_DIR:-$(cd "$BUILD" && pwd)/bench-convert}
BUILD_TYPE=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$BUILD/CMakeCache.txt" 2>/dev/null || true)

for exe in zent6-bench-db zent6-convert; do
  [ -x "$BIN/$exe" ] || { echo "run-convert: $BIN/$exe is missing (build first)" >&2; exit 1; }
done
[ -x /usr/bin/time ] || { echo "run-convert: /usr/bin/time is needed (package time)" >&2; exit 1; }
PALETTE="$BIN/Zent6.pal"
[ -f "$PALETTE" ] || { echo "run-convert: $PALETTE is missing (build first)" >&2; exit 1; }
OGR=$(command -v ogr2ogr || true)

rm -rf "$WORK"
mkdir -p "$WORK"
trap '[ "${BENCH_KEEP:-0}" = 1 ] || rm -rf "$WORK"' EXIT
RESULTS="$WORK/results.tsv"
: > "$RESULTS"

echo "== build type: ${BUILD_TYPE:-unknown} ($BUILD)"
echo "== generating $OBJECTS objects on 50 sheets and on 1 sheet, $((2 * OBJECTS)) on 100 sheets"
"$BIN/zent6-bench-db" --out "$WORK/db50" --objects "$OBJECTS" --sheets 50
"$BIN/zent6-bench-db" --out "$WORK/db1" --objects "$OBJECTS" --sheets 1
# The first half of these objects are those of db50 (the generator is one
# sequence); the second half are as many more of the same kind.
"$BIN/zent6-bench-db" --out "$WORK/db2x" --objects $((2 * OBJECTS)) --sheets 100
sync

# time_cmd ROUND NAME COMMAND...: wall seconds and peak RSS (kB) of one
# command, appended to the results.
time_cmd() {
  local round=$1 name=$2
  shift 2
  local t0 t1 rss
  # What earlier commands left unwritten (ogr2ogr does not flush) is
  # written first, so that no command waits for another's bytes.
  sync
  t0=$(date +%s.%N)
  /usr/bin/time -f %M -o "$WORK/time.out" "$@"
  t1=$(date +%s.%N)
  rss=$(tail -n 1 "$WORK/time.out")
  awk -v r="$round" -v n="$name" -v a="$t0" -v b="$t1" -v m="$rss" \
    'BEGIN { printf "%s\t%s\t%.4f\t%d\n", r, n, b - a, m }' >> "$RESULTS"
}

convert() {  # round name db out [options]
  local round=$1 name=$2 db=$3 out=$4
  shift 4
  rm -rf "$out"
  mkdir -p "$out"
  time_cmd "$round" "$name" "$BIN/zent6-convert" --db "$db" --kvs 1 --quiet --palette "$PALETTE" \
    --points "$out/points.shp" --lines "$out/lines.shp" "$@"
}

INPUTS=("$WORK"/db50/r42l1.*)
IN_BYTES=$(cat "${INPUTS[@]}" | wc -c)

floor() {  # round name dd-options
  local round=$1 name=$2 opts=$3
  rm -f "$WORK/floor.bin"
  time_cmd "$round" "$name" bash -c 'cat "$@" > /dev/null &&
    dd if=/dev/zero of="'"$WORK/floor.bin"'" bs=1M count='"$OUT_BYTES"' iflag=count_bytes '"$opts"' status=none' \
    _ "${INPUTS[@]}"
}

ogr() {  # round
  rm -rf "$WORK/ogr"
  mkdir -p "$WORK/ogr"
  time_cmd "$1" ogr2ogr bash -c '"$1" -lco ENCODING=CP1251 "$2/lines.shp" "$3/lines.shp" &&
    "$1" -lco ENCODING=CP1251 "$2/points.shp" "$3/points.shp"' _ "$OGR" "$WORK/ogr" "$WORK/out50"
}

# Add mode: the existing shapefiles (the first half, converted once) are put
# back before every timed run, then the second half is added to them.
echo "== the existing shapefiles for add mode"
rm -rf "$WORK/base" && mkdir -p "$WORK/base"
"$BIN/zent6-convert" --db "$WORK/db50" --kvs 1 --quiet --palette "$PALETTE" --mode overwrite \
  --points "$WORK/base/points.shp" --lines "$WORK/base/lines.shp"
add() {  # round
  rm -rf "$WORK/add"
  cp -r "$WORK/base" "$WORK/add"
  sync -f "$WORK/add"
  time_cmd "$1" add "$BIN/zent6-convert" --db "$WORK/db50" --kvs 1 --quiet --palette "$PALETTE" --mode add \
    --points "$WORK/add/points.shp" --lines "$WORK/add/lines.shp"
}

OUT_BYTES=0
for round in $(seq 1 "$ROUNDS"); do
  echo "== round $round of $ROUNDS"
  convert "$round" convert50 "$WORK/db50" "$WORK/out50" --mode overwrite
  OUT_BYTES=$(cat "$WORK"/out50/* | wc -c)
  floor "$round" floor_fsync conv=fsync
  floor "$round" floor_cache ""
  [ -n "$OGR" ] && ogr "$round"
  convert "$round" convert1 "$WORK/db1" "$WORK/out1" --mode overwrite
  add "$round"
  convert "$round" fresh2x "$WORK/db2x" "$WORK/out2x" --mode overwrite
done
rm -rf "$WORK/ogr" "$WORK/out1" "$WORK/add" "$WORK/out2x" "$WORK/floor.bin"

BIG_RSS=""
if [ "$BIG" = 1 ]; then
  echo "== add mode onto $((5 * OBJECTS)) existing objects (peak memory)"
  "$BIN/zent6-bench-db" --out "$WORK/db5x" --objects $((5 * OBJECTS)) --sheets 50 > /dev/null
  rm -rf "$WORK/big" && mkdir -p "$WORK/big"
  time_cmd big fresh5x "$BIN/zent6-convert" --db "$WORK/db5x" --kvs 1 --quiet --palette "$PALETTE" \
    --mode overwrite --points "$WORK/big/points.shp" --lines "$WORK/big/lines.shp"
  rm -rf "$WORK/db5x"
  time_cmd big add5x "$BIN/zent6-convert" --db "$WORK/db50" --kvs 1 --quiet --palette "$PALETTE" --mode add \
    --points "$WORK/big/points.shp" --lines "$WORK/big/lines.shp"
  rm -rf "$WORK/big"
fi

awk -F'\t' -v n="$OBJECTS" -v rounds="$ROUNDS" -v in_b="$IN_BYTES" -v out_b="$OUT_BYTES" \
    -v type="${BUILD_TYPE:-unknown}" -v have_ogr="${OGR:+1}" '
function sort(a, k,    i, j, t) { for (i = 2; i <= k; i++) { t = a[i]; for (j = i - 1; j >= 1 && a[j] > t; j--) a[j + 1] = a[j]; a[j + 1] = t } }
# min / median / max of the values v[1..k]
function stats(v, k, fmt,    c, i) {
  if (k == 0) return "-"
  for (i = 1; i <= k; i++) c[i] = v[i]
  sort(c, k)
  return sprintf(fmt " / " fmt " / " fmt, c[1], (k % 2 ? c[(k + 1) / 2] : (c[k / 2] + c[k / 2 + 1]) / 2), c[k])
}
function col(name, what, fmt,    v, k, r) {
  k = 0
  for (r = 1; r <= rounds; r++) if ((r, name) in secs) v[++k] = (what == "s" ? secs[r, name] : rss[r, name] / 1024)
  return stats(v, k, fmt)
}
function ratio(a, b,    v, k, r) {
  k = 0
  for (r = 1; r <= rounds; r++) if ((r, a) in secs && (r, b) in secs && secs[r, b] > 0) v[++k] = secs[r, a] / secs[r, b]
  return stats(v, k, "%.2f")
}
{ secs[$1, $2] = $3; rss[$1, $2] = $4 }
END {
  printf "\nconversion of %d objects (%.0f MB in, %.0f MB out), 50 sheets, both shapefiles\n", n, in_b / 1e6, out_b / 1e6
  printf "%s build, %d interleaved rounds; min / median / max\n\n", type, rounds
  printf "| %-52s | %-22s | %-22s |\n", "", "wall s", "peak RSS MB"
  printf "|%s|%s|%s|\n", "------------------------------------------------------", "------------------------", "------------------------"
  printf "| %-52s | %-22s | %-22s |\n", "zent6-convert, 50 sheets", col("convert50", "s", "%.2f"), col("convert50", "m", "%.1f")
  printf "| %-52s | %-22s | %-22s |\n", "zent6-convert, 1 sheet", col("convert1", "s", "%.2f"), col("convert1", "m", "%.1f")
  printf "| %-52s | %-22s | %-22s |\n", "I/O floor: cat inputs + dd output bytes, one fsync", col("floor_fsync", "s", "%.2f"), ""
  printf "| %-52s | %-22s | %-22s |\n", "I/O floor without fsync", col("floor_cache", "s", "%.2f"), ""
  if (have_ogr) printf "| %-52s | %-22s | %-22s |\n", "ogr2ogr -lco ENCODING=CP1251 copying our output", col("ogr2ogr", "s", "%.2f"), col("ogr2ogr", "m", "%.1f")
  printf "| %-52s | %-22s | %-22s |\n", "add mode: " n " objects onto " n " existing", col("add", "s", "%.2f"), col("add", "m", "%.1f")
  printf "| %-52s | %-22s | %-22s |\n", "the same " 2 * n " objects written fresh", col("fresh2x", "s", "%.2f"), col("fresh2x", "m", "%.1f")
  if (("big", "add5x") in secs) {
    printf "| %-52s | %-22s | %-22s |\n", "add mode: " n " objects onto " 5 * n " existing", sprintf("%.2f", secs["big", "add5x"]), sprintf("%.1f", rss["big", "add5x"] / 1024)
  }
  printf "\nratios within a round (min / median / max)                 goal\n"
  printf "  conversion / durable floor     %-22s   <= 2.0\n", ratio("convert50", "floor_fsync")
  printf "  conversion / floor, no fsync   %-22s\n", ratio("convert50", "floor_cache")
  if (have_ogr) printf "  ogr2ogr / conversion           %-22s   >= 10\n", ratio("ogr2ogr", "convert50")
  printf "  50 sheets / 1 sheet            %-22s   <= 1.2\n", ratio("convert50", "convert1")
  printf "  add mode / fresh, same total   %-22s   <= 1.3\n", ratio("add", "fresh2x")
  printf "  peak RSS goal: <= 64 MB (conversion and add mode)\n"
}' "$RESULTS"
