#!/usr/bin/env bash
# Runs every fuzzer of a fuzz build for the given number of seconds each,
# starting from its corpus in the repository (fuzz/fuzz-seeds/<name> beside
# its source), so that each run begins where the last one ended. New inputs
# go to a scratch folder first; at the end those that reach new code are
# merged into the corpus (libFuzzer's -merge=1 keeps only inputs that add
# coverage, so the corpus stays small). Every run is added to
# docs/fuzzing-ledger.tsv (date, fuzzer, inputs, seconds, result), and the
# totals over the project's life are printed. Names after SECONDS pick the
# fuzzers to run (all of them when none are given).
#   tools/run-fuzzers.sh [BUILD] [SECONDS] [NAME...]
set -euo pipefail
build=${1:-build-fuzz}
seconds=${2:-60}
shift $(( $# < 2 ? $# : 2 ))
only=" $* "
root=$(cd "$(dirname "$0")/.." && pwd)
ledger="$root/docs/fuzzing-ledger.tsv"
[ -f "$ledger" ] || printf 'date\tfuzzer\tinputs\tseconds\tresult\n' >"$ledger"
status=0
for f in "$build"/bin/fuzz/*; do
  [ -x "$f" ] && [ -f "$f" ] || continue
  case "$f" in *.corpus) continue ;; esac
  name=$(basename "$f")
  if [ "$only" != "  " ] && [[ "$only" != *" $name "* ]]; then continue; fi
  corpus=$(cat "$f.corpus" 2>/dev/null || true)
  [ -n "$corpus" ] || corpus="$root/fuzz-seeds/$name"
  mkdir -p "$corpus"
  scratch="$build/corpus/$name"
  rm -rf "$scratch"
  mkdir -p "$scratch"
  opts=()
  if [ -f "$corpus.dict" ]; then opts+=(-dict="$corpus.dict"); fi
  echo "== $name: $seconds s from $(find "$corpus" -type f | wc -l) corpus inputs"
  result=ok
  start=$(date +%s)
  if ! "$f" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$build/$name-" "${opts[@]}" \
      "$scratch" "$corpus" >"$build/$name.log" 2>&1; then
    echo "   CRASH — see $build/$name.log"
    result=crash
    status=1
  fi
  took=$(( $(date +%s) - start ))
  inputs=$(grep -Eo 'stat::number_of_executed_units: *[0-9]+' "$build/$name.log" | grep -Eo '[0-9]+$' || echo 0)
  echo "   $inputs inputs in $took s"
  # What reached new code joins the corpus.
  before=$(find "$corpus" -type f | wc -l)
  "$f" -merge=1 "$corpus" "$scratch" >"$build/$name.merge.log" 2>&1 || true
  echo "   corpus: $before -> $(find "$corpus" -type f | wc -l) inputs"
  printf '%s\t%s\t%s\t%s\t%s\n' "$(date -u +%Y-%m-%dT%H:%M:%SZ)" "$name" "$inputs" "$took" "$result" >>"$ledger"
done
echo "== inputs over the project's life (docs/fuzzing-ledger.tsv):"
awk -F'\t' 'NR > 1 { n[$2] += $3; all += $3 } END { for (k in n) printf "   %-28s %12d\n", k, n[k]; printf "   %-28s %12d\n", "all", all }' "$ledger"
exit $status
