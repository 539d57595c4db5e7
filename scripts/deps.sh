# Sourced by ./run and ./test: installs the Debian packages the build needs, once.
zeltrik_packages="cmake g++ make pkg-config locales qt6-base-dev qt6-serialport-dev qt6-charts-dev libgtest-dev nlohmann-json3-dev fonts-liberation libmosquitto-dev libssl-dev rpcsvc-proto libtirpc-dev libavahi-client-dev libmicrohttpd-dev"
# What the install, package, metrics, SCPI, VXI-11, MQTT, discovery, web and window
# placement tests check with (./test adds them).
zeltrik_test_packages="desktop-file-utils appstream dpkg-dev file lintian man-db prometheus systemd python3-pyvisa python3-pyvisa-py python3-pymeasure rpcbind lxi-tools util-linux iproute2 xvfb openbox x11-utils xdotool mosquitto mosquitto-clients python3-paho-mqtt openssl avahi-daemon avahi-utils dbus python3-zeroconf libxml2-utils chromium"
zeltrik_install_deps() {
  local missing=() p
  for p in $zeltrik_packages "$@"; do
    dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "installing: ${missing[*]}"
  # The package manager's progress runs to thousands of lines: it goes to a log
  # that is shown only when the install fails.
  local log status=0
  log=$(mktemp "${TMPDIR:-/tmp}/zeltrik-install-XXXXXX")
  {
    $sudo apt-get update -qq &&
      DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
  } >"$log" 2>&1 </dev/null || status=$?
  if [ "$status" -ne 0 ]; then
    echo "installing ${missing[*]} failed (status $status); the package manager's output:" >&2
    cat "$log" >&2
    echo "(kept in $log)" >&2
    return "$status"
  fi
  rm -f "$log"
}
# Configures build/ and builds the named targets, or all of them without names.
# Make's progress shows on the first build, the one that takes minutes; a later
# build says nothing unless it fails, and then shows all it said.
zeltrik_build() {
  local targets=()
  [ $# -eq 0 ] || targets=(--target "$@")
  if [ ! -f build/CMakeCache.txt ]; then
    cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo ${ZELTRIK_CMAKE_ARGS:-} >/dev/null &&
      cmake --build build -j"$(nproc)" "${targets[@]}"
    return
  fi
  local log status=0
  log=$(mktemp "${TMPDIR:-/tmp}/zeltrik-build-XXXXXX")
  {
    cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo ${ZELTRIK_CMAKE_ARGS:-} &&
      cmake --build build -j"$(nproc)" "${targets[@]}"
  } >"$log" 2>&1 || status=$?
  [ "$status" -eq 0 ] || cat "$log" >&2
  rm -f "$log"
  return "$status"
}
