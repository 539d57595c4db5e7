#!/usr/bin/env bash
# Installs the build into a scratch DESTDIR and checks what lands there:
# exactly the listed files, icons of their stated sizes, desktop and AppStream
# data that pass their validators, manual pages that format without a warning,
# no path of the build folder inside any of them, and a program that finds its
# trend module where it was installed.
#   install_test.sh CMAKE BUILD_DIR LIST
set -euo pipefail
cmake=$1 build=$2 list=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
root=$scratch/root
prefix=/usr
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

DESTDIR=$root "$cmake" --install "$build" --prefix "$prefix" >"$scratch/install.log" ||
  { cat "$scratch/install.log" >&2; exit 1; }

(cd "$root$prefix" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort) >"$scratch/installed"
LC_ALL=C sort "$list" >"$scratch/expected"
diff -u "$scratch/expected" "$scratch/installed" >&2 || fail "installed files differ from $list"

for icon in "$root$prefix"/share/icons/hicolor/*/apps/zeltrik.png; do
  size=$(basename "$(dirname "$(dirname "$icon")")")
  info=$(file -b "$icon")
  [[ $info == "PNG image data, ${size/x/ x }, "* ]] || fail "$icon: $info"
done

desktop=$root$prefix/share/applications/zeltrik.desktop
if command -v desktop-file-validate >/dev/null; then
  out=$(desktop-file-validate "$desktop" 2>&1) && [ -z "$out" ] || fail "desktop-file-validate: $out"
else
  echo "desktop-file-validate not installed: desktop entry not validated"
fi
if command -v appstreamcli >/dev/null; then
  # The tree check also ties the AppStream data to its desktop entry.
  appstreamcli validate-tree --no-net "$root" >"$scratch/appstream.log" 2>&1 ||
    { cat "$scratch/appstream.log" >&2; fail "appstreamcli validate-tree"; }
  appstreamcli validate --no-net "$root$prefix"/share/metainfo/*.metainfo.xml >"$scratch/appstream.log" 2>&1 ||
    { cat "$scratch/appstream.log" >&2; fail "appstreamcli validate"; }
else
  echo "appstreamcli not installed: AppStream data not validated"
fi
if command -v man >/dev/null; then
  for page in "$root$prefix"/share/man/man1/*.1.gz; do
    out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null) &&
      [ -z "$out" ] || fail "$page: $out"
  done
fi

# The installed program opens its trend window from the installed module, and
# says so when the module is not there.
#   trend_run NAME TENTHS_OF_A_SECOND_AT_MOST
trend_run() {
  local run=$scratch/run-$1
  mkdir -p "$run/config"
  "$root$prefix/bin/zeltrik-sim" --baud 0 --state "$run/supply.state" --link "$run/tty" >/dev/null &
  local sim=$!
  for _ in $(seq 50); do [ -e "$run/tty" ] && break; sleep 0.1; done
  (cd "$run" && exec env QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$run/config" ZELTRIK_COM1="$run/tty" \
    ZELTRIK_COM2="$run/tty" ZELTRIK_COM3="$run/tty" ZELTRIK_COM4="$run/tty" \
    "$root$prefix/bin/zeltrik" --trend 2>"$run/stderr" >/dev/null) &
  local panel=$!
  # Long enough to open the window at start, or to have said why not.
  for _ in $(seq "$2"); do
    grep -qF "trend window cannot be opened" "$run/stderr" 2>/dev/null && break
    sleep 0.1
  done
  kill "$panel" 2>/dev/null || true
  for _ in $(seq 50); do kill -0 "$panel" 2>/dev/null || break; sleep 0.1; done
  kill -KILL "$panel" 2>/dev/null || true
  wait "$panel" 2>/dev/null || true
  kill "$sim" 2>/dev/null || true
  wait "$sim" 2>/dev/null || true
  grep -F "trend window cannot be opened" "$run/stderr" || true
}
out=$(trend_run installed 20)
[ -z "$out" ] || fail "the installed program does not find its trend module: $out"
rm "$root$prefix"/lib/zeltrik/modules/zeltrik-trend.so
out=$(trend_run removed 100)
[[ $out == *"zeltrik-trend.so is in none of"* ]] || fail "a missing trend module is not reported: '$out'"

# The port list comes from its installed module, and ends with status 2 and
# its reason without it.
out=$("$root$prefix/bin/zeltrik" --list-ports 2>&1) || fail "--list-ports with its module: $out"
[[ $out == *"COM1  "* ]] || fail "--list-ports lists no ports: '$out'"
rm "$root$prefix"/lib/zeltrik/modules/zeltrik-ports.so
status=0
out=$("$root$prefix/bin/zeltrik" --list-ports 2>&1) || status=$?
[ "$status" = 2 ] && [[ $out == "zeltrik: the serial ports cannot be listed: zeltrik-ports.so is in none of $root$prefix/lib/zeltrik/modules"* ]] ||
  fail "a missing port list module: status $status, '$out'"

for path in "$build" "$(cd "$build" && pwd -P)"; do
  found=$(grep -rlF -- "$path" "$root" || true)
  [ -z "$found" ] || fail "the build folder $path is named in: $found"
done
exit "$failed"
