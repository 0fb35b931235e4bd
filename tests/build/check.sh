# Sourced by the tests of the build scripts: check NAME STATUS [DETAIL] counts one check, and
# finish prints the closing count and fails if any check did.
passed=0
failed=0
check() {
  if [ "$2" = 0 ]; then
    passed=$((passed + 1))
    echo "ok   $1"
  else
    failed=$((failed + 1))
    echo "FAIL $1${3:+: $3}"
  fi
}
finish() {
  echo "$passed passed, $failed failed"
  [ "$failed" = 0 ]
}
