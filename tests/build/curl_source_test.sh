#!/usr/bin/env bash
# The configure step's curl source, against stand-ins for apt-get, dpkg-query and dpkg-source on PATH:
# an installed libcurl4 the sources no longer serve, none installed, sources unreachable, no apt at all,
# two configures at once, an interrupted fetch, a release tarball or folder, and the remedy a failed
# configure names.
#
# usage: curl_source_test.sh SOURCE_DIR
set -uo pipefail
source "$(dirname "$0")/check.sh"
src=$(cd "${1:?usage: curl_source_test.sh SOURCE_DIR}" && pwd)
here="$src/tests/build"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake_bin=$(command -v cmake)

# A PATH with only the tools the step uses, plus the chosen stand-ins.
make_path() { # make_path DIR STAND-IN...
  local bin=$1
  shift
  mkdir -p "$bin"
  for tool in bash sh env mktemp mv rm mkdir find sed cat head tail grep basename dirname sleep touch ls tr date; do
    ln -sf "$(command -v "$tool")" "$bin/$tool"
  done
  ln -sf "$cmake_bin" "$bin/cmake"
  for standin in "$@"; do
    ln -sf "$here/stand-ins/$standin" "$bin/$standin"
  done
}
make_path "$work/bin-apt" apt-get dpkg-query dpkg-source
make_path "$work/bin-no-apt" dpkg-query

fetch() { # fetch PATH-DIR CACHE [GIVEN]: prints the step's report
  PATH="$1" cmake -DCACHE="$2" ${3:+-DGIVEN="$3"} -P "$here/fetch_curl_source.cmake" 2>&1
}

# Installed +deb12u14, served +deb12u15: the served source is taken, whatever is installed.
out=$(STANDIN_INSTALLED=7.88.1-10+deb12u14 STANDIN_SERVES=7.88.1-10+deb12u15 STANDIN_LOG="$work/log1" \
  fetch "$work/bin-apt" "$work/c1")
check "installed version not served: fetches the served one" $? "$out"
grep -q "origin=Debian source package curl 7.88.1-10+deb12u15" <<<"$out"
check "installed version not served: records the served version" $? "$out"
test -f "$work/c1/curl-source/debian-7.88.1-10+deb12u15/src/CMakeLists.txt"
check "installed version not served: source unpacked into the cache" $?
! grep -q "curl=" "$work/log1"
check "installed version not served: no version is asked for" $? "$(cat "$work/log1")"

# Once fetched, the cache answers without asking apt.
: >"$work/log1"
out=$(STANDIN_SERVES=7.88.1-10+deb12u16 STANDIN_LOG="$work/log1" fetch "$work/bin-apt" "$work/c1")
check "cached: found again" $? "$out"
[ ! -s "$work/log1" ] && grep -q "deb12u15" <<<"$out"
check "cached: apt is not asked again" $? "$(cat "$work/log1")"

# No libcurl4 installed at all.
out=$(STANDIN_INSTALLED= STANDIN_SERVES=7.88.1-10+deb12u15 fetch "$work/bin-apt" "$work/c2")
check "no libcurl4 installed: fetches the served source" $? "$out"

# Package sources unreachable: one line saying why, nothing left in the cache.
out=$(STANDIN_SERVES= fetch "$work/bin-apt" "$work/c3")
[ $? = 1 ] && grep -q "^error=the package sources serve no curl source (E: You must put some 'deb-src' URIs" <<<"$out"
check "sources unreachable: says so" $? "$out"
[ -z "$(find "$work/c3/curl-source" -maxdepth 1 -name 'debian*')" ]
check "sources unreachable: nothing counts as fetched" $?

# No apt at all.
out=$(fetch "$work/bin-no-apt" "$work/c4")
[ $? = 1 ] && grep -q "^error=apt-get is not available" <<<"$out"
check "no apt: says so" $? "$out"

# Two configures at once on an empty cache: one fetch, both get it.
STANDIN_SERVES=7.88.1-10+deb12u15 STANDIN_DELAY=2 STANDIN_LOG="$work/log5" fetch "$work/bin-apt" "$work/c5" >"$work/a.out" &
first=$!
STANDIN_SERVES=7.88.1-10+deb12u15 STANDIN_DELAY=2 STANDIN_LOG="$work/log5" fetch "$work/bin-apt" "$work/c5" >"$work/b.out" &
second=$!
wait $first
status_a=$?
wait $second
status_b=$?
[ $status_a = 0 ] && [ $status_b = 0 ] && grep -q deb12u15 "$work/a.out" && grep -q deb12u15 "$work/b.out"
check "two at once: both succeed" $? "$(cat "$work/a.out" "$work/b.out")"
[ "$(grep -c ' source ' "$work/log5")" = 1 ]
check "two at once: one fetch" $? "$(cat "$work/log5")"

# An interrupted fetch never counts as done, and the next one completes.
STANDIN_SERVES=7.88.1-10+deb12u15 STANDIN_DELAY=30 STANDIN_STARTED="$work/started" \
  setsid bash -c 'exec "$@"' _ env PATH="$work/bin-apt" cmake -DCACHE="$work/c6" -P "$here/fetch_curl_source.cmake" \
  >/dev/null 2>&1 &
victim=$!
for _ in $(seq 100); do
  [ -f "$work/started" ] && break
  sleep 0.1
done
{
  kill -KILL -- "-$victim"
  wait $victim
} 2>/dev/null
[ -f "$work/started" ] && [ ! -e "$work/c6/curl-source/debian.current" ] &&
  [ -z "$(find "$work/c6/curl-source" -maxdepth 1 -name 'debian-*')" ]
check "interrupted: nothing counts as fetched" $? "$(ls -a "$work/c6/curl-source" 2>&1)"
out=$(STANDIN_SERVES=7.88.1-10+deb12u15 fetch "$work/bin-apt" "$work/c6")
check "interrupted: the next fetch completes" $? "$out"
[ -z "$(find "$work/c6/curl-source" -maxdepth 1 -name 'partial.*')" ]
check "interrupted: the leftover is cleared" $? "$(ls -a "$work/c6/curl-source")"

# A release folder and a release tarball, no apt needed.
release="$work/curl-8.11.0"
mkdir -p "$release/include/curl"
echo 'project(curl C)' >"$release/CMakeLists.txt"
printf '#define LIBCURL_VERSION "8.11.0"\n' >"$release/include/curl/curlver.h"
: >"$release/include/curl/curl.h"
out=$(fetch "$work/bin-no-apt" "$work/c7" "$release")
[ $? = 0 ] && grep -q "^dir=$release$" <<<"$out" && grep -q "^version=8.11.0$" <<<"$out"
check "release folder: used where it is" $? "$out"
tar -C "$work" -czf "$work/curl-8.11.0.tar.gz" curl-8.11.0
out=$(fetch "$work/bin-no-apt" "$work/c7" "$work/curl-8.11.0.tar.gz")
[ $? = 0 ] && grep -q "^version=8.11.0$" <<<"$out" && grep -q "release tarball curl-8.11.0.tar.gz" <<<"$out"
check "release tarball: unpacked into the cache" $? "$out"
printf 'not a tarball' >"$work/bogus.tar.gz"
out=$(fetch "$work/bin-no-apt" "$work/c8" "$work/bogus.tar.gz")
[ $? = 1 ] && grep -q "^error=" <<<"$out" && [ -z "$(find "$work/c8/curl-source" -maxdepth 1 -name 'release-*')" ]
check "bad tarball: one error, nothing kept" $? "$out"

# A whole configure whose source cannot be had names every remedy in one message.
mkdir -p "$work/bin-unreachable"
ln -sf "$here/stand-ins/apt-get" "$work/bin-unreachable/apt-get"
ln -sf "$here/stand-ins/dpkg-source" "$work/bin-unreachable/dpkg-source"
out=$(STANDIN_SERVES= PATH="$work/bin-unreachable:$PATH" cmake -S "$src" -B "$work/b9" -DTESQUAL_CURL=bundled \
  -DTESQUAL_BUILD_TESTS=OFF -DTESQUAL_DEPS_CACHE="$work/c9" 2>&1)
[ $? != 0 ] && [ "$(grep -c 'libcurl: no curl source to build' <<<"$out")" = 1 ] &&
  grep -q "TESQUAL_CURL_SOURCE" <<<"$out" && grep -q "TESQUAL_CURL=system" <<<"$out" &&
  grep -q "libcurl4-openssl-dev" <<<"$out"
check "configure without a source: one message naming the remedies" $? "$out"

finish
