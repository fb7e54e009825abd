#!/usr/bin/env bash
# Runs every fuzzer of a fuzz build for the given number of seconds each and
# prints how many inputs each one tried. Seeds, where a fuzzer has them, are
# in the folder fuzz-seeds/<name> beside its source (optional).
set -euo pipefail
build=${1:-build-fuzz}
seconds=${2:-60}
status=0
for f in "$build"/bin/fuzz/*; do
  [ -x "$f" ] || continue
  name=$(basename "$f")
  corpus="$build/corpus/$name"
  mkdir -p "$corpus"
  # New inputs go to the corpus folder (first); seeds are only read, with a
  # dictionary of the format's words beside them where a fuzzer has one.
  opts=()
  dirs=("$corpus")
  seeds=$(find . -path ./build -prune -o -path "./$build" -prune -o -type d -path "*/fuzz-seeds/$name" -print | head -n 1)
  if [ -n "$seeds" ]; then
    dirs+=("$seeds")
    if [ -f "$seeds.dict" ]; then opts+=(-dict="$seeds.dict"); fi
  fi
  echo "== $name: $seconds s"
  if ! "$f" -max_total_time="$seconds" -print_final_stats=1 "${opts[@]}" "${dirs[@]}" >"$build/$name.log" 2>&1; then
    echo "   CRASH — see $build/$name.log"
    status=1
  fi
  grep -E 'stat::number_of_executed_units' "$build/$name.log" | sed 's/^/   /' || true
done
exit $status
