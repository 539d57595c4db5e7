#!/usr/bin/env bash
# What bench/run does with its table, without the measurements: the document
# goes to the build folder, docs/PERFORMANCE.md stays as it is unless
# --update-docs is given, and then the earlier changes' figures stay in it.
#   bench_doc_test.sh CHECKOUT
set -euo pipefail
checkout=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

mkdir -p "$scratch/docs" "$scratch/build-bench"
cp "$checkout/docs/PERFORMANCE.md" "$scratch/docs/"
cd "$scratch"
printf '| what | figure | goal | met |\n|---|---|---|---|\n| Idle cost | 0.1 %% | 0.15 %% | yes |\n' >table
idle_seconds=20 trace_seconds=12 startup_runs=25 key_clicks=50 scrape_runs=500
. "$checkout/bench/performance_doc.sh"

bench_options
publish_performance table build-bench >/dev/null
cmp -s docs/PERFORMANCE.md "$checkout/docs/PERFORMANCE.md" || fail "a run without --update-docs changed docs/PERFORMANCE.md"
grep -qF '| Idle cost | 0.1 % | 0.15 % | yes |' build-bench/PERFORMANCE.md || fail "the table is not in build-bench/PERFORMANCE.md"
grep -q '^## Changes measured' build-bench/PERFORMANCE.md || fail "the earlier changes' figures are not in build-bench/PERFORMANCE.md"
! grep -q '@IDLE@\|@RUNS@' build-bench/PERFORMANCE.md || fail "the measurement settings are not filled in"

bench_options --update-docs
publish_performance table build-bench >/dev/null
cmp -s docs/PERFORMANCE.md build-bench/PERFORMANCE.md || fail "--update-docs did not write docs/PERFORMANCE.md"
[ "$(sed -n '/^## Changes measured/,$p' docs/PERFORMANCE.md)" = "$(sed -n '/^## Changes measured/,$p' "$checkout/docs/PERFORMANCE.md")" ] ||
  fail "--update-docs did not keep the earlier changes' figures"

status=0
(bench_options --bogus) 2>err || status=$?
[ "$status" -eq 2 ] && grep -q "unknown argument '--bogus'" err || fail "an unknown argument gave status $status: $(cat err)"
exit "$failed"
