#!/usr/bin/env bash
# ./run as a user starts it, from another directory and on a tree that is
# built already: its arguments reach the program, in the demo and with a port
# named; with a port named the program runs where ./run was started; and a
# build with nothing to do shows nothing of make's progress.
#   run_test.sh CHECKOUT
set -euo pipefail
checkout=$1
scratch=$(mktemp -d)
panel=""
trap '[ -z "$panel" ] || kill "$panel" 2>/dev/null || true; rm -rf "$scratch"' EXIT
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }
export QT_QPA_PLATFORM=offscreen
unset ZELTRIK_COM1 ZELTRIK_COM2 ZELTRIK_COM3 ZELTRIK_COM4
cd "$scratch"

# The demo: a program that got --version prints it and ends, and so does ./run.
status=0
timeout 60 "$checkout/run" --version >demo.out 2>demo.err || status=$?
[ "$status" -eq 0 ] || fail "./run --version in the demo ended with status $status"
grep -qx "zeltrik [0-9.]*" demo.out || fail "./run --version in the demo printed no version"
! grep -E 'Built target|^\[ *[0-9]+%\]' demo.out demo.err || fail "a build with nothing to do showed make's progress"

# A port named: the program runs in this directory, so its recording lands here.
ZELTRIK_COM2=$scratch/no-such-device "$checkout/run" --headless --record readings.csv >port.out 2>port.err &
panel=$!
# Running once it tries the port again, its signals handled by then.
for _ in $(seq 300); do
  ! grep -q 'trying it every' port.err || break
  kill -0 "$panel" 2>/dev/null || break
  sleep 0.1
done
grep -q 'trying it every' port.err || fail "the program ./run started with a port named did not run"
[ -s readings.csv ] || fail "./run --record readings.csv with a port named wrote no readings.csv where it was started"
kill -TERM "$panel" 2>/dev/null || true
status=0
wait "$panel" || status=$?
panel=""
[ "$status" -eq 1 ] || fail "the program ./run started with a port named ended with status $status, not 1"

if [ "$failed" -ne 0 ]; then
  for f in demo.out demo.err port.out port.err; do
    echo "--- $f" >&2
    cat "$f" >&2
  done
fi
exit "$failed"
