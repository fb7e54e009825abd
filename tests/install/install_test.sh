#!/usr/bin/env bash
# Installs the suite into a temporary DESTDIR and runs the installed
# converter on the sample database from another folder.
#   install_test.sh <build-dir> <install-prefix> <suite-dir-under-prefix>
set -euo pipefail
build=$(cd "$1" && pwd)
prefix=$2
suite=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "install test: $*" >&2; exit 1; }

DESTDIR="$tmp/root" cmake --install "$build" >"$tmp/install.log" 2>&1 || { cat "$tmp/install.log"; fail "install failed"; }
root="$tmp/root$prefix"

[ -L "$root/bin/zent6-convert" ] || fail "no link $prefix/bin/zent6-convert"
[ -x "$root/$suite/zent6-convert" ] || fail "no program in $prefix/$suite"
[ -f "$root/$suite/Zent6.pal" ] || fail "no default palette"
ls "$root/$suite/HELP"/*.HTML >/dev/null 2>&1 || fail "no help pages"
[ -f "$root/share/man/man1/zent6-convert.1" ] || fail "no man page"
grep -q '^Exec=Zent6ToShape' "$root/share/applications/zent6toshape.desktop" || fail "no desktop entry"

# The installed program uses the installed libraries, not the build's.
if ldd "$root/$suite/zent6-convert" | grep -E "not found|$build/" ; then
  fail "the installed program does not resolve its libraries from its own folder"
fi

mkdir "$tmp/elsewhere"
cd "$tmp/elsewhere"
"$root/bin/zent6-convert" --db "$build/sample/db" --all --out-dir "$tmp/elsewhere/out" \
  --mode overwrite --quiet || fail "the installed zent6-convert failed"
n=$(ls out/*.shp | wc -l)
[ "$n" -ge 2 ] || fail "expected shapefiles in out/, found $n"
# The same conversion by the build's own program gives the same files.
"$build/bin/zent6-convert" --db "$build/sample/db" --all --out-dir "$tmp/reference" \
  --mode overwrite --quiet --palette "$root/$suite/Zent6.pal" || fail "the build's zent6-convert failed"
for f in "$tmp/reference"/*; do
  case "$f" in *.shp|*.shx|*.dbf|*.cpg) ;; *) continue ;; esac
  name=$(basename "$f")
  # The table header carries the date of the day; both ran today.
  cmp -s "$f" "out/$name" || fail "out/$name differs from the build's own conversion"
done
echo "install test: $n shapefiles written by the installed converter"
