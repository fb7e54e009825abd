#!/usr/bin/env bash
# A program or library loads none of the forbidden libraries: neither as a
# direct need (readelf -d) nor through another library (ldd).
#   linked_libraries_test.sh FILE FORBIDDEN_REGEX [REQUIRED_REGEX]
# FORBIDDEN_REGEX is an extended regular expression matched against library
# file names (libQt6Widgets.so.6, ...); REQUIRED_REGEX, when given, must match
# one of them (so that a broken ldd cannot pass the test).
set -uo pipefail
file=$1 forbidden=$2 required=${3:-}
fail() { echo "FAILED: $*"; exit 1; }
[ -f "$file" ] || fail "$file does not exist"

needed=$(LC_ALL=C readelf -d "$file" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
[ -n "$needed" ] || fail "readelf lists no needed library of $file"
loaded=$(LC_ALL=C ldd "$file" | awk '{print $1}')
[ -n "$loaded" ] || fail "ldd lists nothing for $file"
if grep -q 'not found' <<<"$(LC_ALL=C ldd "$file")"; then
  fail "ldd does not find every library of $file: $(LC_ALL=C ldd "$file" | grep 'not found' | tr '\n' ' ')"
fi
bad_needed=$(grep -E "$forbidden" <<<"$needed" | tr '\n' ' ')
bad_loaded=$(grep -E "$forbidden" <<<"$loaded" | tr '\n' ' ')
[ -z "$bad_needed" ] || fail "$(basename "$file") needs $bad_needed"
[ -z "$bad_loaded" ] || fail "$(basename "$file") loads $bad_loaded(through: $(for l in $needed; do
  p=$(LC_ALL=C ldd "$file" | awk -v l="$l" '$1 == l {print $3}'); [ -n "$p" ] && LC_ALL=C ldd "$p" | grep -qE "$forbidden" && echo -n "$l "; done))"
if [ -n "$required" ]; then
  grep -qE "$required" <<<"$loaded" || fail "$(basename "$file") does not load $required: is this the right file?"
fi
echo "$(basename "$file"): $(wc -l <<<"$loaded") libraries, none matching $forbidden"
