#!/usr/bin/env bash
# The Debian packages on this machine: lists their contents, installs them
# with dpkg, runs the installed converter, GDAL's driver list and the
# example host built against the installed development package, removes
# them with dpkg and checks that nothing of them is left. Needs root (or
# sudo); refuses to touch a suite that is already installed.
#   package_test.sh <folder-with-the-.deb-files> <examples/host>
set -euo pipefail
dir=$(cd "$1" && pwd)
example=$(cd "$2" && pwd)
fail() { echo "package test: $*" >&2; exit 1; }
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
runtime=$(ls "$dir"/zent10_*.deb 2>/dev/null | head -1)
dev=$(ls "$dir"/zent10-dev_*.deb 2>/dev/null | head -1)
[ -f "$runtime" ] && [ -f "$dev" ] || fail "no zent10 and zent10-dev packages in $dir"
for p in zent10 zent10-dev; do
  if dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'installed'; then
    fail "$p is installed on this machine already; remove it first (dpkg -r $p)"
  fi
done
tmp=$(mktemp -d)
installed=0
cleanup() {
  if [ "$installed" = 1 ]; then $SUDO dpkg -r zent10-dev zent10 >/dev/null 2>&1 || true; fi
  rm -rf "$tmp"
}
trap cleanup EXIT

# Contents: what each package must hold, and where.
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
suite=/usr/lib/$multiarch/zent10
dpkg-deb -c "$runtime" | awk '{print $6}' | sed 's|^\./|/|; s|/$||' | grep . >"$tmp/runtime.list"
dpkg-deb -c "$dev" | awk '{print $6}' | sed 's|^\./|/|; s|/$||' | grep . >"$tmp/dev.list"
echo "package test: $(basename "$runtime") holds $(wc -l <"$tmp/runtime.list") entries, $(basename "$dev") $(wc -l <"$tmp/dev.list")"
for f in $suite/zent6-convert $suite/Zent6ToShape $suite/zent-symbols \
         /usr/bin/zent6-convert /usr/bin/Zent6ToShape /usr/bin/zent-symbols \
         $suite/libTessel.so.1.0.0 $suite/libTessel.so.1 $suite/libglyeng.so \
         $suite/Zent10.ini $suite/Zent6.pal $suite/symbols/topo25-100.gly $suite/fonts/zent-topo.ttf \
         /usr/share/applications/zent-symbols.desktop /usr/share/mime/packages/zent-symbols.xml \
         /usr/share/man/man1/zent6-convert.1.gz /usr/share/doc/zent10/copyright \
         "/usr/lib/$multiarch/gdalplugins/ogr_ZENT6.so" \
         /usr/share/qgis/python/plugins/zent6/__init__.py /usr/share/qgis/python/plugins/zent6/metadata.txt; do
  grep -qxF "$f" "$tmp/runtime.list" || fail "zent10 lacks $f"
done
for f in /usr/include/zent10/moxlib/CMoxDlg.h /usr/include/zent10/tessel/lists/SmartList.h \
         $suite/libTessel.so /usr/share/doc/zent10-dev/copyright; do
  grep -qxF "$f" "$tmp/dev.list" || fail "zent10-dev lacks $f"
done
grep -qE '/cmake/Zent10/Zent10Config\.cmake$' "$tmp/dev.list" || fail "zent10-dev lacks the CMake package"
grep -qE '/pkgconfig/zent10-tessel\.pc$' "$tmp/dev.list" || fail "zent10-dev lacks the pkg-config files"
if grep -E '^/usr/include|\.pc$|/cmake/' "$tmp/runtime.list"; then fail "development files in zent10"; fi
if grep -E '\.so\.1(\.0\.0)?$|/bin/' "$tmp/dev.list"; then fail "run-time files in zent10-dev"; fi
# (The QGIS plugin's folder is QGIS's own; nothing else may name QGIS.)
if cat "$tmp/runtime.list" "$tmp/dev.list" |
   grep -vE '^/usr/share/qgis(/python(/plugins(/zent6(/[a-z_]+\.(py|txt))?)?)?)?$' | grep -iE 'gtest|gmock|_tests$|qgis|bench'; then fail "test-only files packaged"; fi
dpkg-deb -f "$runtime" Depends | grep -q 'libqt6widgets6' || fail "zent10 does not depend on Qt (shlibdeps)"
dpkg-deb -f "$runtime" Depends | grep -q 'libgdal' || fail "zent10 does not depend on GDAL (shlibdeps)"
# Stripped: no ELF file of the package keeps its symbol table.
dpkg-deb -x "$runtime" "$tmp/x"
if find "$tmp/x" -type f -exec file {} + | grep ELF | grep 'not stripped'; then fail "unstripped files in zent10"; fi

# What exists before, of everything the packages hold.
cat "$tmp/runtime.list" "$tmp/dev.list" | sort -u >"$tmp/all.list"
while read -r p; do if [ -e "$p" ] || [ -L "$p" ]; then echo "$p"; fi; done <"$tmp/all.list" >"$tmp/before.list"

installed=1
$SUDO dpkg -i "$runtime" "$dev" >"$tmp/dpkg-i.log" 2>&1 || { cat "$tmp/dpkg-i.log"; fail "dpkg -i failed"; }

# The installed programs, from another folder, as a user starts them.
mkdir "$tmp/work"
cd "$tmp/work"
/usr/bin/zent6-convert --help >"$tmp/help.txt" 2>&1 || { cat "$tmp/help.txt"; fail "zent6-convert --help failed"; }
grep -q -- '--db' "$tmp/help.txt" || fail "zent6-convert --help printed no usage"
env -u GDAL_DRIVER_PATH ogrinfo --formats | grep ZENT6 || fail "ogrinfo does not list the ZENT6 driver"

# The example host, against the installed development package.
cp -r "$example" "$tmp/host"
HOME="$tmp/home" cmake -S "$tmp/host" -B "$tmp/host-build" -G Ninja >"$tmp/host.log" 2>&1 \
  && cmake --build "$tmp/host-build" >>"$tmp/host.log" 2>&1 || { cat "$tmp/host.log"; fail "the example host does not build against the package"; }
HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/.config" QT_QPA_PLATFORM=offscreen \
  "$tmp/host-build/zent-host-example" --pick-test || fail "the example host's pick test failed"

cd "$tmp"
$SUDO dpkg -r zent10-dev zent10 >"$tmp/dpkg-r.log" 2>&1 || { cat "$tmp/dpkg-r.log"; fail "dpkg -r failed"; }
installed=0
for p in zent10 zent10-dev; do
  if dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -qv 'not-installed'; then
    fail "$p is still known to dpkg: $(dpkg-query -W -f='${Status}' "$p")"
  fi
done
left=$(while read -r p; do
         if { [ -e "$p" ] || [ -L "$p" ]; } && ! grep -qxF "$p" "$tmp/before.list"; then echo "$p"; fi
       done <"$tmp/all.list")
[ -z "$left" ] || { echo "$left"; fail "dpkg -r left these behind"; }
echo "package test: installed, ran, removed; nothing left behind"
