#!/usr/bin/env bash
# The uninstall removes what the install put in place and nothing else:
#  - after a DESTDIR install, a person's own files put into a folder the
#    install created (the MIME folder) stay, with the folder;
#  - after `cmake --install BUILD --prefix P` (a prefix other than the
#    configured one), the MIME cache of P is the one refreshed at install and
#    brought back without the symbol-library type at uninstall.
#   uninstall_test.sh <build-dir>
set -euo pipefail
build=$(cd "$1" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "uninstall test: $*" >&2; exit 1; }
prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:[A-Z]*=//p' "$build/CMakeCache.txt")

# 1. DESTDIR: a person's notes in the MIME folder the install created.
DESTDIR="$tmp/root" cmake --install "$build" >"$tmp/install.log" 2>&1 || { cat "$tmp/install.log"; fail "install failed"; }
mime="$tmp/root$prefix/share/mime"
[ -f "$mime/packages/zent-symbols.xml" ] || fail "no MIME type installed"
echo "my own notes" >"$mime/notes.txt"
mkdir -p "$mime/mine" && echo "kept" >"$mime/mine/list.txt"
DESTDIR="$tmp/root" cmake -P "$build/install/uninstall.cmake" >"$tmp/uninstall.log" 2>&1 \
  || { cat "$tmp/uninstall.log"; fail "uninstall failed"; }
[ "$(cat "$mime/notes.txt" 2>/dev/null)" = "my own notes" ] || fail "the uninstall removed a person's file in $mime"
[ "$(cat "$mime/mine/list.txt" 2>/dev/null)" = "kept" ] || fail "the uninstall removed a person's folder in $mime"
[ ! -e "$mime/packages/zent-symbols.xml" ] || fail "the uninstall left the MIME type"
left=$(cd "$tmp/root" && find . -type f | sort)
[ "$left" = "$(printf './%s\n./%s' "${prefix#/}/share/mime/mine/list.txt" "${prefix#/}/share/mime/notes.txt")" ] \
  || { echo "$left"; fail "the uninstall left more than the person's files"; }
rm -rf "$tmp/root"
echo "uninstall test: a person's files in a folder the install created stay"

# 2. Another prefix at install time: its MIME cache is the one kept current.
if ! command -v update-mime-database >/dev/null; then
  echo "uninstall test: update-mime-database missing; the MIME cache part is left out"
  exit 0
fi
other="$tmp/other"
cmake --install "$build" --prefix "$other" >"$tmp/install2.log" 2>&1 || { cat "$tmp/install2.log"; fail "install --prefix failed"; }
grep -q '\*\.gly' "$other/share/mime/globs2" 2>/dev/null || fail "the install did not refresh the MIME cache of $other"
echo "my own notes" >"$other/share/mime/notes.txt"
cmake -P "$build/install/uninstall.cmake" >"$tmp/uninstall2.log" 2>&1 || { cat "$tmp/uninstall2.log"; fail "uninstall failed"; }
if grep -qs '\*\.gly' "$other/share/mime/globs2"; then fail "the MIME cache of $other still knows .gly after the uninstall"; fi
[ "$(cat "$other/share/mime/notes.txt" 2>/dev/null)" = "my own notes" ] || fail "the uninstall removed a person's file in $other"
[ ! -e "$other/bin/zent6-convert" ] || fail "the uninstall left the programs in $other"
echo "uninstall test: the MIME cache of the prefix installed to follows install and uninstall"
