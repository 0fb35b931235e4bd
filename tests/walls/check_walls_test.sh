#!/usr/bin/env bash
# scripts/check-walls on a small tree with known breaches: it must report each of them, and nothing
# else, and pass the same tree once they are gone.
set -euo pipefail
check="$(cd "$(dirname "$0")/../.." && pwd)/scripts/check-walls"
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT

put() {  # put FILE LINE...: writes the lines to FILE under the tree
  mkdir -p "$tree/${1%/*}"
  printf '%s\n' "${@:2}" >"$tree/$1"
}

put src/alpha/alpha.cpp '#include "alpha/detail/inner.h"' '#include "beta/detail/inner.h"' '#include <openssl/ssl.h>'
put src/alpha/detail/inner.h '#pragma once'
put src/beta/stage_two.cpp '#include "beta/detail/inner.h"' '#include "alpha/alpha.h"'
put src/beta/detail/inner.h '#include <zlib.h>'
put src/rates/client.cpp '#include <openssl/ssl.h>' '#include "rates/detail/x.h"'
put tools/generator.cpp '#include "alpha/alpha.h"' '  #  include "alpha/detail/inner.h"'
put tools/gen_tables "'#include \"beta/detail/inner.h\"\\n'"
put tests/alpha/alpha_test.cpp '#include "alpha/detail/inner.h"' '#include "beta/detail/inner.h"'
put tests/support/fixture.h '#include "beta/detail/inner.h"'
put tests/hostile/hostile_test.cpp '#include <openssl/ssl.h>' '#include "alpha/alpha.h"'
put fuzz/alpha_fuzz.cpp '#include "alpha/detail/inner.h"'
put fuzz/stage_two_fuzz.cpp '#include "beta/detail/inner.h"' '#include "alpha/detail/inner.h"'
put fuzz/fuzz_support.h '#include "alpha/detail/inner.h"'
put bench/beta_bench.cpp '#include "beta/detail/inner.h"' '#include "rates/detail/x.h"'

expected='bench/beta_bench.cpp:2
fuzz/fuzz_support.h:1
fuzz/stage_two_fuzz.cpp:2
src/alpha/alpha.cpp:2
src/alpha/alpha.cpp:3
src/beta/detail/inner.h:1
tests/alpha/alpha_test.cpp:2
tests/support/fixture.h:1
tools/generator.cpp:2'

status=0
output=$(bash "$check" "$tree") || status=$?
actual=$(cut -d: -f1,2 <<<"$output" | sort)
fail=0
if [ "$status" -ne 1 ]; then
  echo "FAIL: exit status $status on a tree with breaches, expected 1"
  fail=1
fi
if [ "$actual" != "$expected" ]; then
  echo "FAIL: breaches reported differ from those planted"
  diff <(echo "$expected") <(echo "$actual") | sed 's/^/  /' || true
  fail=1
fi

# The same tree with every breach taken out passes.
for file in bench/beta_bench.cpp fuzz/fuzz_support.h fuzz/stage_two_fuzz.cpp src/alpha/alpha.cpp \
  src/beta/detail/inner.h tests/alpha/alpha_test.cpp tests/support/fixture.h tools/generator.cpp; do
  rm "$tree/$file"
done
if ! output=$(bash "$check" "$tree"); then
  echo "FAIL: a tree without breaches was refused:"
  echo "$output" | sed 's/^/  /'
  fail=1
fi

[ "$fail" -eq 0 ] && echo "check_walls_test: every planted breach reported, none else"
exit "$fail"
