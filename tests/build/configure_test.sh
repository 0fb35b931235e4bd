#!/usr/bin/env bash
# `make`'s configure step repairs a build tree that a failed configure left unfinished, or that was
# made for another place (a moved checkout or build folder), and leaves a tree in order alone.
#
# usage: configure_test.sh SOURCE_DIR
set -uo pipefail
source "$(dirname "$0")/check.sh"
src=${1:?usage: configure_test.sh SOURCE_DIR}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
flags=(-DTESQUAL_AUTHOR_IM=54321 -DTESQUAL_BUILD_TESTS=OFF)
tree="$work/build"

# A first configure that failed: a cache is left, no build files.
out=$(bash "$src/scripts/configure" "$tree" -DCMAKE_CXX_COMPILER="$work/no-such-compiler" 2>&1)
[ $? != 0 ] && [ -f "$tree/CMakeCache.txt" ] && [ ! -f "$tree/Makefile" ]
check "a failed configure leaves a cache without build files" $? "$out"
out=$(bash "$src/scripts/configure" "$tree" "${flags[@]}" 2>&1)
[ $? = 0 ] && [ -f "$tree/Makefile" ]
check "the next configure finishes it" $? "$(tail -5 <<<"$out")"

# In order: nothing to do, nothing said.
out=$(bash "$src/scripts/configure" "$tree" 2>&1)
[ $? = 0 ] && [ -z "$out" ]
check "a tree in order is left alone" $? "$out"

# Moved: the cache names another build folder. The tree is configured again with the settings it had,
# and not with defaults tied to the old place.
mv "$tree" "$work/moved"
out=$(bash "$src/scripts/configure" "$work/moved" 2>&1)
status=$?
moved_cache="$work/moved/CMakeCache.txt"
[ $status = 0 ] && grep -q "configured for another place" <<<"$out" &&
  grep -q "^CMAKE_CACHEFILE_DIR:INTERNAL=$(cd "$work/moved" && pwd -P)$" "$moved_cache" &&
  grep -qx "TESQUAL_AUTHOR_IM:STRING=54321" "$moved_cache" &&
  grep -qx "TESQUAL_BUILD_TESTS:BOOL=OFF" "$moved_cache" && ! grep -qF "$work/build" "$moved_cache"
check "a moved build folder is configured again, keeping its settings" $? "$(tail -5 <<<"$out")"

finish
