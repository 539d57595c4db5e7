#!/usr/bin/env bash
# ./test's view of a ctest run, on the real ctest with a scratch project of
# one test of each kind: a progress line at every tenth, the whole output of
# each test that fails, none of the passing ones' nor the dot padding, and
# the counts.
#   ctest_brief_test.sh CMAKE CTEST CHECKOUT
set -euo pipefail
cmake=$1 ctest=$2 checkout=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

cat >"$scratch/CMakeLists.txt" <<'PROJECT'
cmake_minimum_required(VERSION 3.20)
project(brief NONE)
enable_testing()
foreach(n RANGE 1 17)
  add_test(NAME passes_${n} COMMAND sh -c "echo what a passing test says")
endforeach()
add_test(NAME fails COMMAND sh -c "echo first line; echo second line >&2; exit 3")
add_test(NAME skips COMMAND sh -c "exit 77")
set_tests_properties(skips PROPERTIES SKIP_RETURN_CODE 77)
add_test(NAME crashes COMMAND sh -c "echo before the signal; kill -SEGV \$\$")
PROJECT
"$cmake" -S "$scratch" -B "$scratch/build" >/dev/null
status=0
"$ctest" --test-dir "$scratch/build" --output-on-failure -j4 2>&1 |
  awk -v tally="$scratch/tally" -f "$checkout/scripts/ctest_brief.awk" >"$scratch/brief" || status=$?
brief=$(cat "$scratch/brief")

[ "$(cat "$scratch/tally")" = "17 2 1" ] || fail "counted '$(cat "$scratch/tally")', not '17 2 1' (passed, failed, skipped)"
[ "$(grep -c '^  [0-9]*/20 tests, [0-9]* failed$' "$scratch/brief")" -eq 10 ] || fail "not one progress line a tenth"
grep -q '^  20/20 tests, 2 failed$' "$scratch/brief" || fail "no last progress line with the failures"
grep -A2 '^FAILED: fails (Failed), its output:$' "$scratch/brief" | grep -q '^first line$' &&
  grep -A2 '^FAILED: fails (Failed), its output:$' "$scratch/brief" | grep -q '^second line$' ||
  fail "the failed test's output is not shown whole under its name"
grep -A1 '^FAILED: crashes (Exception: SegFault), its output:$' "$scratch/brief" | grep -q '^before the signal$' ||
  fail "the crashed test is not shown with its output"
! grep -q 'what a passing test says\|\.\.\.\.\|tests passed\|Start ' "$scratch/brief" ||
  fail "more than the progress and the failures"

[ "$failed" -eq 0 ] || printf '%s\n' "--- what it printed" "$brief" >&2
exit "$failed"
