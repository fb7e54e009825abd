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
  echo "== $name: $seconds s"
  if ! "$f" -max_total_time="$seconds" -print_final_stats=1 "$corpus" >"$build/$name.log" 2>&1; then
    echo "   CRASH — see $build/$name.log"
    status=1
  fi
  grep -E 'stat::number_of_executed_units' "$build/$name.log" | sed 's/^/   /' || true
done
exit $status
