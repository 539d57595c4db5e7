#!/usr/bin/env bash
# Builds the Debian package with cpack into a scratch folder and reads its
# control fields, contents and configuration files with dpkg-deb, and with
# lintian where it is installed; runs its maintainer scripts against a
# systemctl that only writes down what it was asked.
#   deb_test.sh CPACK BUILD_DIR VERSION LIST PACKAGE_LIST
# LIST is what a plain install puts under its prefix, PACKAGE_LIST the
# absolute paths the package adds: its documents and the service.
# Exits 77 (skipped) where the Debian tools are missing.
set -euo pipefail
cpack=$1 build=$2 version=$3 list=$4 package_list=$5
for tool in dpkg dpkg-deb dpkg-shlibdeps; do
  command -v "$tool" >/dev/null || { echo "$tool not installed: no package built"; exit 77; }
done
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$scratch" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log" >&2; exit 1; }
arch=$(dpkg --print-architecture)
deb=$scratch/zeltrik_${version}_${arch}.deb
[ -f "$deb" ] || { echo "FAIL: no $(basename "$deb") among: $(ls "$scratch")" >&2; exit 1; }

field() { dpkg-deb --field "$deb" "$1"; }
expect() { [ "$(field "$1")" = "$2" ] || fail "$1 is '$(field "$1")', not '$2'"; }
expect Package zeltrik
expect Version "$version"
expect Architecture "$arch"
expect Section electronics
[[ $(field Maintainer) =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] || fail "Maintainer '$(field Maintainer)' is no 'name <address>'"
# Worked out from the binaries and the modules: the C library, Qt's serial port,
# widgets and charts, the RPC library of the VXI-11 server and the broker
# client's libmosquitto.
depends=$(field Depends)
for library in libc6 libqt6serialport6 libqt6widgets6 libqt6charts6 libtirpc3 libmosquitto1; do
  [[ $depends == *"$library"* ]] || fail "Depends '$depends' lacks $library"
done
# The portmapper that --vxi11 registers with.
expect Suggests rpcbind
description=$(field Description)
synopsis=${description%%$'\n'*}
[ -n "$synopsis" ] && [ "$synopsis" != "$description" ] ||
  fail "Description has no synopsis and extended text: '$description'"

# What a plain install puts down, under /usr, and what the package adds.
{
  sed 's|^|./usr/|' "$list"
  sed 's|^|.|' "$package_list"
} | LC_ALL=C sort >"$scratch/expected"
dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | LC_ALL=C sort >"$scratch/contents"
diff -u "$scratch/expected" "$scratch/contents" >&2 || fail "package contents differ"
# Every file under /etc is the administrator's to edit: an upgrade keeps it.
dpkg-deb --control "$deb" "$scratch/control"
grep '^/etc/' "$package_list" | diff -u - "$scratch/control/conffiles" >&2 || fail "conffiles differ"
# The service's maintainer scripts, as the package holds them, run the way
# dpkg runs them, each with a systemctl that writes down what it was asked.
# A mount namespace of their own gives them a /run where systemd runs or not,
# and a policy-rc.d that lets services be started and stopped (a container's
# may refuse every one).
for script in postinst prerm postrm; do
  [ -x "$scratch/control/$script" ] || fail "the package has no executable $script"
done
mkdir -p "$scratch/bin"
printf '#!/bin/sh\necho "$*" >>"$SYSTEMCTL_LOG"\n' >"$scratch/bin/systemctl"
printf '#!/bin/sh\nexit 0\n' >"$scratch/bin/policy-rc.d"
chmod +x "$scratch/bin/systemctl" "$scratch/bin/policy-rc.d"
# run_script SYSTEMD(yes|no) SCRIPT ARGUMENTS...: what systemctl was asked, one call a line.
run_script() {
  local systemd=$1
  shift
  : >"$scratch/systemctl.log"
  SYSTEMCTL_LOG=$scratch/systemctl.log POLICY=$scratch/bin/policy-rc.d PATH=$scratch/bin:$PATH unshare --mount --propagation private \
    sh -c 'mount -t tmpfs none /run && { [ "$0" = no ] || mkdir -p /run/systemd/system; } &&
      { [ ! -e /usr/sbin/policy-rc.d ] || mount --bind "$POLICY" /usr/sbin/policy-rc.d; } && exec sh "$@"' \
    "$systemd" "$@" || fail "$* ended with status $?"
  cat "$scratch/systemctl.log"
}
reload="--system daemon-reload"
# systemd running or not | script | its arguments | what systemctl is asked
cases=(
  "yes|postinst|configure|$reload"
  "yes|postinst|configure 0.9|$reload;try-restart zeltrik@*.service"
  "yes|postinst|abort-upgrade 1.0|$reload"
  "yes|prerm|remove|stop zeltrik@*.service"
  "yes|prerm|upgrade 1.1|"
  "yes|postrm|remove|$reload"
  "yes|postrm|purge|$reload"
  "yes|postrm|upgrade 1.1|"
  "no|postinst|configure 0.9|"
  "no|prerm|remove|"
  "no|postrm|purge|"
)
if unshare --mount --propagation private sh -c 'mount -t tmpfs none /run' 2>/dev/null; then
  for c in "${cases[@]}"; do
    IFS='|' read -r systemd script arguments expected <<<"$c"
    # shellcheck disable=SC2086 # the arguments are words
    asked=$(run_script "$systemd" "$scratch/control/$script" $arguments | paste -sd ';')
    [ "$asked" = "$expected" ] || fail "$script $arguments (systemd running: $systemd) asked systemctl '$asked', not '$expected'"
  done
  asked=$(DPKG_ROOT=$scratch/root run_script yes "$scratch/control/prerm" remove)
  [ -z "$asked" ] || fail "prerm remove into DPKG_ROOT asked the running systemd '$asked'"
else
  echo "no mount namespace here: maintainer scripts not run"
fi

if command -v lintian >/dev/null; then
  lintian --fail-on error "$deb" >"$scratch/lintian.log" 2>&1 ||
    { cat "$scratch/lintian.log" >&2; fail "lintian reports errors"; }
else
  echo "lintian not installed: package not checked by it"
fi
exit "$failed"
