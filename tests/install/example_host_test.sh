#!/usr/bin/env bash
# Installs the suite into a temporary DESTDIR and builds host programs
# against that install alone: the example host (examples/host, copied out of
# the source tree) through the CMake package, which then runs offscreen and
# must receive a pick of «МОКС» and a character; a small program through the
# pkg-config files; and every installed header in one translation unit.
#   example_host_test.sh <build-dir> <example-source> <install-prefix>
set -euo pipefail
build=$(cd "$1" && pwd)
example=$(cd "$2" && pwd)
prefix=$3
source_root=$(cd "$example/../.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "example host test: $*" >&2; exit 1; }

DESTDIR="$tmp/root" cmake --install "$build" >"$tmp/install.log" 2>&1 || { cat "$tmp/install.log"; fail "install failed"; }
root="$tmp/root$prefix"
suite=$(dirname "$(find "$root" -name 'libMoxLib.so.1' | head -1)")
[ -d "$suite" ] || fail "no libMoxLib.so.1 installed"

# (Whole outputs go to grep: with -q it stops early and pipefail reports the
# writer's broken pipe.)
# One version for the suite: the link name and the soname lead to the file.
for lib in Keyva Basalt Tessel MoxLib; do
  [ -f "$suite/lib$lib.so.1.0.0" ] && [ ! -L "$suite/lib$lib.so.1.0.0" ] || fail "no lib$lib.so.1.0.0"
  [ "$(readlink "$suite/lib$lib.so.1")" = "lib$lib.so.1.0.0" ] || fail "lib$lib.so.1 does not lead to lib$lib.so.1.0.0"
  [ "$(readlink "$suite/lib$lib.so")" = "lib$lib.so.1" ] || fail "lib$lib.so does not lead to lib$lib.so.1"
  objdump -p "$suite/lib$lib.so.1.0.0" | grep "SONAME *lib$lib.so.1$" >/dev/null || fail "lib$lib has no soname lib$lib.so.1"
  objdump -p "$suite/lib$lib.so.1.0.0" | grep -E 'R(UN)?PATH *\$ORIGIN$' >/dev/null || fail "lib$lib's run-time path is not \$ORIGIN"
done

# The host builds from a copy of its folder, with nothing of the source or
# build tree in reach: the package is found at the install's prefix only.
cp -r "$example" "$tmp/src"
HOME="$tmp/home" cmake -S "$tmp/src" -B "$tmp/build" -G Ninja -DCMAKE_PREFIX_PATH="$root" \
  -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
  >"$tmp/configure.log" 2>&1 || { cat "$tmp/configure.log"; fail "configuring the example failed"; }
cmake --build "$tmp/build" >"$tmp/build.log" 2>&1 || { cat "$tmp/build.log"; fail "building the example failed"; }
if grep -F -e "$source_root/" -e "$build/" "$tmp/build/compile_commands.json" "$tmp/build/build.ninja"; then
  fail "the example's build reaches into the source or build tree"
fi
exe="$tmp/build/zent-host-example"
ldd "$exe" | grep "libMoxLib.so.1 => $suite/libMoxLib.so.1" >/dev/null || { ldd "$exe"; fail "the example does not use the installed MoxLib"; }

# Offscreen, a pick reaches the host window and the character picker answers.
out=$(cd "$tmp" && HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/.config" QT_QPA_PLATFORM=offscreen \
      "$exe" --pick-test 2>"$tmp/run.err") || { cat "$tmp/run.err"; echo "$out"; fail "the example's pick test failed"; }
echo "$out"
echo "$out" | grep -qE '^pick: Текст \| [1-9][0-9]* \| .+\[[0-9]+\]$' || fail "unexpected pick: $out"
echo "$out" | grep -qE '^character: .+ — шрифт .+' || fail "unexpected character: $out"

# pkg-config: a small program builds and runs with the installed .pc files.
pc="$(dirname "$(find "$root" -name zent10-moxlib.pc | head -1)")"
[ -f "$pc/zent10-moxlib.pc" ] || fail "no zent10-moxlib.pc"
flags=$(PKG_CONFIG_PATH="$pc" pkg-config --cflags --libs zent10-moxlib zent10-basalt) \
  || fail "pkg-config cannot resolve zent10-moxlib"
cat >"$tmp/pc.cpp" <<'CPP'
#include <moxlib/MoxData.h>
#include <cstdio>
int main() { std::printf("%d\n", static_cast<int>(MoxDataEvent::EventType())); }
CPP
# shellcheck disable=SC2086
g++ -std=c++20 -fPIC "$tmp/pc.cpp" -o "$tmp/pc" $flags 2>"$tmp/pc.log" || { cat "$tmp/pc.log"; fail "pkg-config build failed"; }
[ "$("$tmp/pc")" = "1049" ] || fail "the pkg-config program did not run against the install"

# Every installed header, in one translation unit, compiles against the
# install alone (a header that includes one left out fails here).
( cd "$root/include/zent10" && find . -name '*.h' | sort | sed 's|^\./|#include <|; s|$|>|' ) >"$tmp/all.cpp"
[ "$(wc -l <"$tmp/all.cpp")" -gt 20 ] || fail "too few headers installed"
# shellcheck disable=SC2086
g++ -std=c++20 -fPIC -fsyntax-only "$tmp/all.cpp" $flags 2>"$tmp/all.log" \
  || { head -40 "$tmp/all.log"; fail "the installed headers do not compile on their own"; }
echo "example host test: the host built against the install received its pick"
