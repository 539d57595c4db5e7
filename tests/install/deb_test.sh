#!/usr/bin/env bash
# Builds the Debian package with cpack into a scratch folder and reads its
# control fields, contents and configuration files with dpkg-deb, and with
# lintian where it is installed.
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
# Worked out from the binaries: the C library and Qt's serial port, widgets and charts.
depends=$(field Depends)
for library in libc6 libqt6serialport6 libqt6widgets6 libqt6charts6; do
  [[ $depends == *"$library"* ]] || fail "Depends '$depends' lacks $library"
done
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
if command -v lintian >/dev/null; then
  lintian --fail-on error "$deb" >"$scratch/lintian.log" 2>&1 ||
    { cat "$scratch/lintian.log" >&2; fail "lintian reports errors"; }
else
  echo "lintian not installed: package not checked by it"
fi
exit "$failed"
