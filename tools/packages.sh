# Debian packages the project needs, and a helper that installs the missing ones.
# Sourced by play.sh and test.sh.

# To build and play.
HELIXIR_BUILD_PACKAGES=(
  cmake g++ make pkg-config
  libsdl1.2-compat-dev libsdl-image1.2-dev libsdl-ttf2.0-dev libsdl-mixer1.2-dev
)

# To run the tests as well.
HELIXIR_TEST_PACKAGES=(
  googletest libgtest-dev libbenchmark-dev
  xvfb xdotool imagemagick x11-utils openbox
  python3 python3-pil vorbis-tools
  fonts-dejavu-core fonts-dejavu-extra fonts-terminus
  clang clang-format libclang-rt-dev valgrind
  g++-arm-linux-gnueabi g++-aarch64-linux-gnu qemu-user mmdebstrap zip unzip
)

# To build the Debian package (package.sh: dpkg-buildpackage with debian/), and to check it
# (package.sh --check, and the tests).
HELIXIR_PACKAGE_PACKAGES=(dpkg-dev debhelper build-essential)
HELIXIR_PACKAGE_CHECK_PACKAGES=(lintian appstream)
HELIXIR_TEST_PACKAGES+=("${HELIXIR_PACKAGE_PACKAGES[@]}" "${HELIXIR_PACKAGE_CHECK_PACKAGES[@]}")

# The port's route check runs the launch script with busybox's tools, as some firmware has only those.
HELIXIR_TEST_PACKAGES+=(busybox)

# To make the port for 64-bit ARM handhelds (package.sh --port).
# Its own SDL_mixer and libmikmod are built from Debian's source packages (tools/port/sound-libs.sh).
HELIXIR_PORT_PACKAGES=(g++-aarch64-linux-gnu qemu-user mmdebstrap zip python3 python3-pil dpkg-dev
  autoconf automake libtool)
HELIXIR_TEST_PACKAGES+=(autoconf automake libtool)

# Installs whichever of the named packages are missing: with apt-get as root, through sudo
# otherwise, or prints the command to run and fails.
helixir_ensure_packages() {
  local missing=() p
  if ! command -v dpkg-query >/dev/null 2>&1; then
    echo "This is not a Debian-based system; install the equivalents of: $*" >&2
    return 0
  fi
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing Debian packages: ${missing[*]}"
  if [ "$(id -u)" = 0 ]; then
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
  elif command -v sudo >/dev/null 2>&1; then
    sudo apt-get update -qq && sudo DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
  else
    echo "Please install the missing packages first:" >&2
    echo "  apt-get install ${missing[*]}" >&2
    return 1
  fi
}

# To build the game for the browser (web/build-stack.sh, package.sh --web): Debian's emscripten
# and what unpacks Debian's source packages of the libraries.
HELIXIR_WEB_STACK_PACKAGES=(emscripten dpkg-dev xz-utils cmake make python3 zip)
# To check the browser's SDL 1.2 layer on the desktop against sdl12-compat (a unit test).
HELIXIR_TEST_PACKAGES+=(libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev)
# The Debian 13 root of tools/debian13-check.sh: the build packages and what the in-process suite
# needs (the assets' generator and its fonts, GoogleTest, Google Benchmark, SDL2 for the browser
# layer's check), and ccache for later builds; no window, browser or cross compiler.
HELIXIR_DEBIAN13_PACKAGES=("${HELIXIR_BUILD_PACKAGES[@]}"
  googletest libgtest-dev libbenchmark-dev
  python3 python3-pil vorbis-tools fonts-dejavu-core fonts-dejavu-extra fonts-terminus
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev ccache)
# To test the page (tests/web/run.sh): a headless browser and node's package manager.
HELIXIR_WEB_TEST_PACKAGES=(chromium nodejs npm)

# helixir_ensure_deb_src SUITE: source packages (apt-get source) need a deb-src line for the
# suite; one is added once if none is there.
helixir_ensure_deb_src() {
  if grep -RqsE '^(deb-src|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    return 0
  fi
  local list=/etc/apt/sources.list.d/helixir-deb-src.sources
  local sudo=()
  [ "$(id -u)" = 0 ] || sudo=(sudo)
  echo "Adding Debian's source packages to apt's sources ($list)" >&2
  printf '%s\n' "Types: deb-src" "URIs: http://deb.debian.org/debian" \
    "Suites: $1 $1-updates" "Components: main" \
    "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg" | "${sudo[@]}" tee "$list" >/dev/null
  "${sudo[@]}" apt-get update -qq >&2
}
