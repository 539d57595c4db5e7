#!/usr/bin/env bash
# systemd's own verifier on the service's template unit, with the program as
# built in place of the installed one. Any finding fails, a warning too. Skips
# (status 77, saying why) only where systemd-analyze cannot run at all.
#   verify_unit.sh UNIT PROGRAM
set -euo pipefail
unit=$1 program=$2
if ! command -v systemd-analyze >/dev/null; then
  echo "systemd-analyze not installed (Debian package systemd): unit not verified"
  exit 77
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

printf '[Service]\nExecStart=/bin/true\n' >"$scratch/probe.service"
if ! probe=$(systemd-analyze verify "$scratch/probe.service" 2>&1); then
  echo "systemd-analyze cannot verify units here: $probe"
  exit 77
fi

grep -q '^ExecStart=/usr/bin/zeltrik --headless ' "$unit" || { echo "FAIL: $unit does not run /usr/bin/zeltrik --headless" >&2; exit 1; }
sed "s|^ExecStart=/usr/bin/zeltrik |ExecStart=$program |" "$unit" >"$scratch/zeltrik@.service"
# The manual page it names comes with the package, not with the build.
if ! out=$(systemd-analyze verify --man=no "$scratch/zeltrik@.service" 2>&1) || [ -n "$out" ]; then
  echo "FAIL: systemd-analyze verify: $out" >&2
  exit 1
fi
echo "systemd-analyze verify: clean"
