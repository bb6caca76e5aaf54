# Shared by the scripts: install missing Debian packages, find the project root.
# shellcheck shell=bash
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# Packages the build, the programs and the tests need.
SRDO_PACKAGES=(build-essential cmake ninja-build pkg-config qt6-base-dev qt6-base-dev-tools
  qt6-svg-dev qt6-qpa-plugins libgl-dev libgtest-dev libgmock-dev xvfb xdotool x11-utils imagemagick
  fonts-noto-cjk fonts-dejavu-core clang-14 libclang-rt-14-dev util-linux procps ccache)
SRDO_PACKAGES+=(nlohmann-json3-dev)
# srdo-cli and radio-sim parse their options with CLI11.
SRDO_PACKAGES+=(libcli11-dev)
SRDO_PACKAGES+=(help2man desktop-file-utils appstream dpkg-dev fakeroot file)
# The end-to-end tests read what a field shows from the clipboard.
SRDO_PACKAGES+=(xclip)
# The end-to-end tests print the stacks of a srdo that started without a window.
SRDO_PACKAGES+=(gdb)
# The port table names USB adapters by their identity through libudev.
SRDO_PACKAGES+=(libudev-dev)
# Qt's CMake files look for EGL and GLU beside OpenGL; with them named, configure finds the
# same things on every machine.
SRDO_PACKAGES+=(libegl-dev libglu1-mesa-dev)
# Ports behind a serial server are tested against a real one.
SRDO_PACKAGES+=(ser2net)

ensure_packages() {
  local missing=()
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}" >&2
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
}

# configure_only BUILD_DIR [cmake options...]
configure_only() {
  local dir="$1"
  shift
  # ccache keeps objects between builds and between checkouts of the tree (base dir).
  local launcher=()
  if command -v ccache >/dev/null; then
    export CCACHE_BASEDIR="$ROOT" CCACHE_NOHASHDIR=1
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  fi
  # One configuration for scripts/run, scripts/test and CI, so running one after the
  # other builds once. Warnings are errors: the toolchain is Debian 12's, fixed.
  # Configure's own messages stay visible, so a missing package is named.
  cmake -S "$ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSRDO_WERROR=ON \
    "${launcher[@]}" "$@" | { grep -vE '^-- (Configuring done|Generating done|Build files have been written)' || true; }
}

# configure_and_build BUILD_DIR [cmake options...]
configure_and_build() {
  configure_only "$@"
  cmake --build "$1" -j "$(nproc)"
}
