#!/usr/bin/env bash
# Benchmark of the converter's «Просмотр»: 1,000,000 objects (about one in
# five a point, lines of 20 vertices on average) of one КВС entry on 50
# sheets, from the conversion benchmark's generator. Each round runs, in
# alternating order:
#   - the read floor: cat of the same object files to /dev/null;
#   - preview_bench: reading as the preview does, the first picture with
#     everything in view (1280 x 800), fresh pictures 8 and 64 times closer,
#     and 40 redraws of the real widget while it is dragged; peak memory.
# min / median / max over the rounds; the reading against the floor is taken
# within each round.
#
#   bash bench/run-preview.sh <release-build-dir>
#   BENCH_OBJECTS=200000 BENCH_ROUNDS=3 bash bench/run-preview.sh build-release
#
# Goals: the first picture (reading + drawing) within 2 s, a redraw while
# dragging under 50 ms.
set -euo pipefail

BUILD=${1:-build-release}
BIN=$(cd "$BUILD/bin" && pwd)
OBJECTS=${BENCH_OBJECTS:-1000000}
ROUNDS=${BENCH_ROUNDS:-5}
WORK=${BENCH_DIR:-$(cd "$BUILD" && pwd)/bench-preview}
BUILD_TYPE=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$BUILD/CMakeCache.txt" 2>/dev/null || true)

for exe in zent6-bench-db preview_bench; do
  [ -x "$BIN/$exe" ] || { echo "run-preview: $BIN/$exe is missing (build first)" >&2; exit 1; }
done
[ -x /usr/bin/time ] || { echo "run-preview: /usr/bin/time is needed (package time)" >&2; exit 1; }
PALETTE="$BIN/Zent6.pal"
[ -f "$PALETTE" ] || { echo "run-preview: $PALETTE is missing (build first)" >&2; exit 1; }
export QT_QPA_PLATFORM=offscreen

rm -rf "$WORK"
mkdir -p "$WORK"
trap '[ "${BENCH_KEEP:-0}" = 1 ] || rm -rf "$WORK"' EXIT

echo "== build type: ${BUILD_TYPE:-unknown} ($BUILD)"
echo "== generating $OBJECTS objects on 50 sheets"
"$BIN/zent6-bench-db" --out "$WORK/db" --objects "$OBJECTS" --sheets 50
INPUTS=("$WORK"/db/r42l1.*)
echo "== object files: ${#INPUTS[@]}, $(cat "${INPUTS[@]}" | wc -c) bytes"

floor() {
  local t0 t1
  t0=$(date +%s.%N)
  cat "${INPUTS[@]}" > /dev/null
  t1=$(date +%s.%N)
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.1f", (b - a) * 1000 }'
}

preview() {
  rm -f "$WORK/preview.out" "$WORK/time.out"
  /usr/bin/time -f %M -o "$WORK/time.out" "$BIN/preview_bench" "$WORK/db" "$PALETTE" > "$WORK/preview.out"
  echo "$(cat "$WORK/preview.out") peak_rss_mb=$(( $(tail -n 1 "$WORK/time.out") / 1024 ))"
}

: > "$WORK/rounds"
for round in $(seq 1 "$ROUNDS"); do
  if [ $((round % 2)) = 1 ]; then
    cat_ms=$(floor); line=$(preview)
  else
    line=$(preview); cat_ms=$(floor)
  fi
  echo "$line cat_ms=$cat_ms" >> "$WORK/rounds"
  echo "round $round: $line cat_ms=$cat_ms"
done

python3 - "$WORK/rounds" <<'PY'
import re, statistics, sys
rows = [dict(re.findall(r'(\w+)=([^ ]+)', line)) for line in open(sys.argv[1])]
for r in rows:
    r['read_over_cat'] = str(float(r['read_ms']) / max(float(r['cat_ms']), 0.001))
print(f"build={rows[0]['build']} objects={rows[0]['objects']} vertices={rows[0]['vertices']} "
      f"picture={rows[0]['size']} rounds={len(rows)}")
keys = ['cat_ms', 'read_ms', 'read_over_cat', 'first_draw_ms', 'first_picture_ms', 'zoom8_draw_ms',
        'zoom64_draw_ms', 'pan_redraw_median_ms', 'pan_redraw_max_ms', 'peak_rss_mb']
for k in keys:
    v = sorted(float(r[k]) for r in rows)
    print(f"  {k:22s} min {v[0]:9.2f}  median {statistics.median(v):9.2f}  max {v[-1]:9.2f}")
first = statistics.median(float(r['first_picture_ms']) for r in rows)
pan = max(float(r['pan_redraw_max_ms']) for r in rows)
print(f"goal: first picture <= 2000 ms: {'met' if first <= 2000 else 'MISSED'} (median {first:.0f} ms); "
      f"redraw while dragging < 50 ms: {'met' if pan < 50 else 'MISSED'} (worst {pan:.1f} ms)")
PY
