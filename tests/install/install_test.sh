#!/usr/bin/env bash
# Installs the suite into a temporary DESTDIR and runs the installed
# converter on the sample database from another folder; then uninstalls it,
# which must leave nothing behind.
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
[ -f "$root/$suite/fonts/zent-topo.ttf" ] || fail "no sign font in $prefix/$suite/fonts"
ls "$root/$suite/HELP"/*.HTML >/dev/null 2>&1 || fail "no help pages"
zcat "$root/share/man/man1/zent6-convert.1.gz" | grep '^\.TH' >/dev/null || fail "no man page"
grep -q '^Exec=Zent6ToShape' "$root/share/applications/zent6toshape.desktop" || fail "no desktop entry"
grep -q '^Zent=.*/zent10/$' "$root/$suite/Zent10.ini" || fail "no installed defaults Zent10.ini"
grep -q 'pattern="\*\.gly"' "$root/share/mime/packages/zent-symbols.xml" || fail "no MIME type for .gly libraries"
grep -q '^MimeType=application/x-zent-symbols;' "$root/share/applications/zent-symbols.desktop" \
  || fail "«МОКС» does not open the .gly type"
grep -q 'type="application/x-zent-symbols"' "$root/share/mime/packages/zent-symbols.xml" \
  || fail "the MIME type is not the one the desktop entry names"
# Nothing only the tests need.
if find "$tmp/root" \( -iname '*gtest*' -o -iname '*gmock*' -o -name '*_tests' -o -iname '*qgis*' \) \
     ! -path "$root/share/qgis" ! -path "$root/share/qgis/python*" | grep .; then
  fail "test-only files installed"
fi

# Every link in bin is in the manifest (so the uninstall removes it).
for link in "$root/bin"/*; do
  [ -L "$link" ] || fail "$link is not a link"
  grep -qxF "$prefix/bin/$(basename "$link")" "$build/install_manifest.txt" || fail "$link is not in install_manifest.txt"
  [ -x "$link" ] || fail "$link leads nowhere"
done

# The GDAL driver: in GDAL's plugin folder only for GDAL's own prefix, else
# in PREFIX/lib/gdalplugins; it finds the suite by a relative search path.
plugin=$(find "$tmp/root" -name ogr_ZENT6.so)
[ -n "$plugin" ] || fail "no GDAL driver installed"
gdal_prefix=$(pkg-config --variable=prefix gdal)
if [ "$(realpath -m "$prefix")" != "$(realpath -m "$gdal_prefix")" ]; then
  [ "$plugin" = "$root/lib/gdalplugins/ogr_ZENT6.so" ] || fail "driver at $plugin, not in $prefix/lib/gdalplugins"
  grep -q "GDAL_DRIVER_PATH=$prefix/lib/gdalplugins" "$tmp/install.log" || fail "the install does not tell GDAL_DRIVER_PATH"
fi
objdump -p "$plugin" | grep -E 'R(UN)?PATH *\$ORIGIN/' >/dev/null || fail "the driver's search path is not relative"
ldd "$plugin" | grep "libplatformbase.so.1 => $tmp/root/.*/zent10/libplatformbase.so.1" >/dev/null || fail "the driver does not find the suite's libraries"
ogr_ok=$(GDAL_DRIVER_PATH=$(dirname "$plugin") ogrinfo --formats 2>/dev/null | grep -c ZENT6 || true)
[ "$ogr_ok" -ge 1 ] || fail "GDAL does not load the installed driver"

# The QGIS plugin: its folder in PREFIX/share/qgis/python/plugins (QGIS's own
# folder for QGIS's prefix), the plugin and nothing else in it; outside
# QGIS's prefix the install says how QGIS finds it.
plugins="$root/share/qgis/python/plugins"
for f in __init__.py metadata.txt database.py browser.py plugin.py dialog.py; do
  [ -f "$plugins/zent6/$f" ] || fail "the QGIS plugin lacks $f in $prefix/share/qgis/python/plugins/zent6"
done
if find "$plugins" -name '__pycache__' -o -name '*test*' | grep .; then fail "the QGIS plugin folder holds more than the plugin"; fi
if [ ! -d "$(realpath -m "$prefix")/share/qgis/python/plugins/processing" ]; then
  grep -q "QGIS_PLUGINPATH=$prefix/share/qgis/python/plugins" "$tmp/install.log" || fail "the install does not tell QGIS_PLUGINPATH"
fi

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

# The uninstall removes every installed file and link and the folders the
# install made: nothing is left of the temporary root.
cd "$tmp"
DESTDIR="$tmp/root" cmake -P "$build/install/uninstall.cmake" >"$tmp/uninstall.log" 2>&1 \
  || { cat "$tmp/uninstall.log"; fail "uninstall failed"; }
if [ -e "$tmp/root" ]; then
  find "$tmp/root" | head -20
  fail "the uninstall left files or folders behind"
fi
echo "install test: the uninstall left nothing behind"
