# Sourced by ./run and ./test: installs the Debian packages the build needs, once.
zeltrik_packages="cmake g++ make pkg-config locales qt6-base-dev qt6-serialport-dev qt6-charts-dev libgtest-dev fonts-liberation"
# What the install, package and metrics tests check with (./test adds them).
zeltrik_test_packages="desktop-file-utils appstream dpkg-dev file lintian man-db prometheus systemd"
zeltrik_install_deps() {
  local missing=() p
  for p in $zeltrik_packages "$@"; do
    dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
}
# Configures build/ and builds the named targets, or all of them without names.
zeltrik_build() {
  local targets=()
  [ $# -eq 0 ] || targets=(--target "$@")
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo ${ZELTRIK_CMAKE_ARGS:-} >/dev/null
  cmake --build build -j"$(nproc)" "${targets[@]}"
}
