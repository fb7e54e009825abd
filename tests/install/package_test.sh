#!/usr/bin/env bash
# The Debian packages on this machine: lists their contents and checks them,
# installs the tools package alone with dpkg (its dependencies name no Qt GUI
# library) and runs the installed converter and GDAL's driver list, then
# installs the rest and runs the example host built against the installed
# development package, removes them with dpkg and checks that nothing of
# them is left. Needs root (or
# sudo); refuses to touch a suite that is already installed.
#   package_test.sh <folder-with-the-.deb-files> <examples/host>
set -euo pipefail
dir=$(cd "$1" && pwd)
example=$(cd "$2" && pwd)
fail() { echo "package test: $*" >&2; exit 1; }
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
packages=(zent6-tools libzent10core1 libzent10-1 zent10 qgis-plugin-zent6 fonts-zent-topo libzent10-dev)
declare -A deb
for p in "${packages[@]}"; do
  deb[$p]=$(ls "$dir/${p}_"*.deb 2>/dev/null | head -1)
  [ -f "${deb[$p]}" ] || fail "no package $p in $dir"
  if dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'installed'; then
    fail "$p is installed on this machine already; remove it first (dpkg -r $p)"
  fi
done
tmp=$(mktemp -d)
installed=0
cleanup() {
  if [ "$installed" = 1 ]; then $SUDO dpkg -r "${packages[@]}" >/dev/null 2>&1 || true; fi
  rm -rf "$tmp"
}
trap cleanup EXIT

# Contents: what each package must hold, and where.
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
suite=/usr/lib/$multiarch/zent10
for p in "${packages[@]}"; do
  dpkg-deb -c "${deb[$p]}" | awk '{print $6}' | sed 's|^\./|/|; s|/$||' | grep . >"$tmp/$p.list"
  echo "package test: $(basename "${deb[$p]}") holds $(wc -l <"$tmp/$p.list") entries"
done
has() {  # package path...
  local p=$1; shift
  for f in "$@"; do grep -qxF "$f" "$tmp/$p.list" || fail "$p lacks $f"; done
}
has zent6-tools $suite/zent6-convert /usr/bin/zent6-convert $suite/Zent10.ini $suite/Zent6.pal \
  "/usr/lib/$multiarch/gdalplugins/ogr_ZENT6.so" $suite/libLedgraTables.so $suite/libVexor.so \
  /usr/share/man/man1/zent6-convert.1.gz /usr/share/doc/zent6-tools/copyright
has libzent10core1 $suite/libplatformbase.so.1 $suite/libKeyvaBase.so.1.0.0 $suite/libBasaltGeometry.so.1
has libzent10-1 $suite/libTessel.so.1.0.0 $suite/libTessel.so.1 $suite/libKeyva.so.1 $suite/libMoxLib.so.1 \
  $suite/libplatform.so.1
has zent10 $suite/Zent6ToShape $suite/zent-symbols /usr/bin/Zent6ToShape /usr/bin/zent-symbols $suite/libglyeng.so \
  $suite/symbols/topo25-100.gly /usr/share/applications/zent-symbols.desktop \
  /usr/share/mime/packages/zent-symbols.xml /usr/share/doc/zent10/copyright
has qgis-plugin-zent6 /usr/share/qgis/python/plugins/zent6/__init__.py /usr/share/qgis/python/plugins/zent6/metadata.txt
has fonts-zent-topo /usr/share/fonts/truetype/zent-topo/zent-topo.ttf
has zent10 $suite/fonts/zent-topo.ttf
has libzent10-dev /usr/include/zent10/moxlib/CMoxDlg.h /usr/include/zent10/tessel/lists/SmartList.h \
  $suite/libTessel.so /usr/share/doc/libzent10-dev/copyright
grep -qE '/cmake/Zent10/Zent10Config\.cmake$' "$tmp/libzent10-dev.list" || fail "libzent10-dev lacks the CMake package"
grep -qE '/pkgconfig/zent10-tessel\.pc$' "$tmp/libzent10-dev.list" || fail "libzent10-dev lacks the pkg-config files"
for p in "${packages[@]}"; do
  [ "$p" = libzent10-dev ] && continue
  if grep -E '^/usr/include|\.pc$|/cmake/' "$tmp/$p.list"; then fail "development files in $p"; fi
done
if grep -E '\.so\.1(\.0\.0)?$|/bin/' "$tmp/libzent10-dev.list"; then fail "run-time files in libzent10-dev"; fi
# One owner per file (folders are shared).
dups=$(for p in "${packages[@]}"; do dpkg-deb -c "${deb[$p]}" | awk '$1 !~ /^d/ { print $6 }'; done | sort | uniq -d)
[ -z "$dups" ] || { echo "$dups"; fail "files in two packages"; }
# (The QGIS plugin's folder is QGIS's own; nothing else may name QGIS.)
if cat "$tmp"/*.list |
   grep -vE '^/usr/share/qgis(/python(/plugins(/zent6(/[a-z_]+\.(py|txt|svg))?)?)?)?$|^/usr/share/doc/qgis-plugin-zent6(/.*)?$' |
   grep -iE 'gtest|gmock|_tests$|qgis|bench'; then fail "test-only files packaged"; fi

# The tools package and what it depends on name no Qt GUI library: a server
# installs it without a display.
gui='libqt|libxcb|libx11|libgl1|qt6-qpa'
for p in zent6-tools libzent10core1; do
  if dpkg-deb -f "${deb[$p]}" Depends | tr ',' '\n' | grep -iE "$gui"; then fail "$p depends on a Qt GUI library"; fi
done
dpkg-deb -f "${deb[zent6-tools]}" Depends | grep -q 'libzent10core1' || fail "zent6-tools does not depend on libzent10core1"
dpkg-deb -f "${deb[zent6-tools]}" Depends | grep -q 'libgdal' || fail "zent6-tools does not depend on GDAL (shlibdeps)"
dpkg-deb -f "${deb[zent10]}" Depends | grep -q 'libqt6widgets6' || fail "zent10 does not depend on Qt (shlibdeps)"
for d in zent6-tools libzent10-1 fonts-zent-topo; do
  dpkg-deb -f "${deb[zent10]}" Depends | grep -q "$d" || fail "zent10 does not depend on $d"
done
# Stripped: no ELF file of the packages keeps its symbol table.
for p in "${packages[@]}"; do dpkg-deb -x "${deb[$p]}" "$tmp/x"; done
if find "$tmp/x" -type f -exec file {} + | grep ELF | grep 'not stripped'; then fail "unstripped files packaged"; fi

# What exists before, of everything the packages hold.
cat "$tmp"/*.list | sort -u >"$tmp/all.list"
while read -r p; do if [ -e "$p" ] || [ -L "$p" ]; then echo "$p"; fi; done <"$tmp/all.list" >"$tmp/before.list"

# First the tools package alone (with the one library package it needs), as
# a server without a display installs it.
installed=1
$SUDO dpkg -i "${deb[libzent10core1]}" "${deb[zent6-tools]}" >"$tmp/dpkg-i.log" 2>&1 \
  || { cat "$tmp/dpkg-i.log"; fail "dpkg -i zent6-tools failed"; }
# The installed programs, from another folder, as a user starts them.
mkdir "$tmp/work"
cd "$tmp/work"
/usr/bin/zent6-convert --help >"$tmp/help.txt" 2>&1 || { cat "$tmp/help.txt"; fail "zent6-convert --help failed"; }
grep -q -- '--db' "$tmp/help.txt" || fail "zent6-convert --help printed no usage"
env -u GDAL_DRIVER_PATH ogrinfo --formats | grep ZENT6 || fail "ogrinfo does not list the ZENT6 driver"
if ldd "/usr/lib/$multiarch/gdalplugins/ogr_ZENT6.so" | grep -E 'libQt|not found'; then
  fail "the installed driver loads Qt or misses a library"
fi
if ldd "$suite/zent6-convert" | grep -iE "libQt6(Gui|Widgets|DBus)|libxcb|not found"; then
  fail "the installed zent6-convert loads a Qt GUI module or misses a library"
fi

# Then the rest.
rest=()
for p in "${packages[@]}"; do case $p in zent6-tools|libzent10core1) ;; *) rest+=("${deb[$p]}") ;; esac; done
$SUDO dpkg -i "${rest[@]}" >"$tmp/dpkg-i2.log" 2>&1 || { cat "$tmp/dpkg-i2.log"; fail "dpkg -i of the other packages failed"; }
[ -f "$suite/fonts/zent-topo.ttf" ] || fail "the sign font is not reachable from the suite folder"

# The example host, against the installed development package.
cp -r "$example" "$tmp/host"
HOME="$tmp/home" cmake -S "$tmp/host" -B "$tmp/host-build" -G Ninja >"$tmp/host.log" 2>&1 \
  && cmake --build "$tmp/host-build" >>"$tmp/host.log" 2>&1 || { cat "$tmp/host.log"; fail "the example host does not build against the package"; }
HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/.config" QT_QPA_PLATFORM=offscreen \
  "$tmp/host-build/zent-host-example" --pick-test || fail "the example host's pick test failed"

cd "$tmp"
$SUDO dpkg -r "${packages[@]}" >"$tmp/dpkg-r.log" 2>&1 || { cat "$tmp/dpkg-r.log"; fail "dpkg -r failed"; }
installed=0
for p in "${packages[@]}"; do
  if dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -qv 'not-installed'; then
    fail "$p is still known to dpkg: $(dpkg-query -W -f='${Status}' "$p")"
  fi
done
left=$(while read -r p; do
         if { [ -e "$p" ] || [ -L "$p" ]; } && ! grep -qxF "$p" "$tmp/before.list"; then echo "$p"; fi
       done <"$tmp/all.list")
[ -z "$left" ] || { echo "$left"; fail "dpkg -r left these behind"; }
echo "package test: installed, ran, removed; nothing left behind"
