# shellcheck shell=bash disable=SC2034  # a library: the scripts that source it read its lists
# Debian packages the project needs, and helpers that install the missing ones.
# Sourced by, with the lists each one installs (build: HELIXIR_BUILD_PACKAGES, and so on):
#   play.sh                        build (and server, for --table)
#   test.sh                        build, test, server
#   bench.sh                       build, and valgrind and libbenchmark-dev
#   bench/rules/run.sh             valgrind
#   bench/server/run.sh            server, and wrk
#   package.sh                     build, server-build, package (and package-check with --check)
#   tools/port/make-port.sh        build, port
#   tools/port/sound-libs.sh       its own list, and a deb-src line (helixir_ensure_deb_src)
#   web/build-stack.sh             web-stack, and a deb-src line (helixir_ensure_deb_src)
#   bench/web/bench.sh, tests/web/run.sh  their own lists (a headless browser, node)
#   tools/debian13-check.sh        debian13 (with server), into its Debian 13 root
#   tests/tools/debian_control.sh  none: it compares debian/control with the build lists

# To build and play.
HELIXIR_BUILD_PACKAGES=(
  cmake g++ make pkg-config
  libsdl1.2-compat-dev libsdl-image1.2-dev libsdl-ttf2.0-dev libsdl-mixer1.2-dev
  # The world table's client: libcurl, and JSON for Modern C++ (headers only).
  libcurl4-openssl-dev nlohmann-json3-dev
)

# To build the Debian package (package.sh: dpkg-buildpackage with debian/), and to check it
# (package.sh --check, and the tests).
HELIXIR_PACKAGE_PACKAGES=(dpkg-dev debhelper build-essential)
HELIXIR_PACKAGE_CHECK_PACKAGES=(lintian appstream)

# To make the port for 64-bit ARM handhelds (package.sh --port).
# Its own SDL_mixer and libmikmod are built from Debian's source packages (tools/port/sound-libs.sh).
HELIXIR_PORT_PACKAGES=(g++-aarch64-linux-gnu qemu-user mmdebstrap zip python3 python3-pil dpkg-dev
  autoconf automake libtool)

# To build the game for the browser (web/build-stack.sh, package.sh --web): Debian's emscripten
# and what unpacks Debian's source packages of the libraries.
HELIXIR_WEB_STACK_PACKAGES=(emscripten dpkg-dev xz-utils cmake make python3 zip)

# The world table's service (helixir-server, built beside the game where these are; test.sh and
# the Debian package require it): SQLite, OpenSSL's libcrypto (SHA-256), libseccomp (the verifier
# child's filter), cpp-httplib and nlohmann-json; libpqxx for the PostgreSQL store. To test it as
# well, Debian's PostgreSQL server (with psql) that its tests start on a scratch folder, curl and
# jq for its script tests, and groff for its manual page's test. play.sh needs them only for
# --table.
HELIXIR_SERVER_BUILD_PACKAGES=(libsqlite3-dev libssl-dev libseccomp-dev libcpp-httplib-dev nlohmann-json3-dev
  libpqxx-dev)
HELIXIR_SERVER_PACKAGES=("${HELIXIR_SERVER_BUILD_PACKAGES[@]}" postgresql curl jq groff-base)

# To run the tests as well (test.sh, beside the build's list). The page's own tests
# (tests/web/run.sh) install what they need themselves.
HELIXIR_TEST_PACKAGES=(
  # The test and benchmark libraries, the sanitizers' and fuzzers' compiler, the format check.
  googletest libgtest-dev libbenchmark-dev clang clang-format libclang-rt-dev valgrind
  # The window tests.
  xvfb xdotool imagemagick x11-utils openbox
  # The checks of the shipped data.
  python3 python3-pil vorbis-tools fonts-dejavu-core fonts-dejavu-extra fonts-terminus
  # The handheld builds and the port's checks; the route check runs the launch script with
  # busybox's tools, as some firmware has only those.
  g++-arm-linux-gnueabi "${HELIXIR_PORT_PACKAGES[@]}" unzip busybox
  # The Debian package and its checks.
  "${HELIXIR_PACKAGE_PACKAGES[@]}" "${HELIXIR_PACKAGE_CHECK_PACKAGES[@]}"
  # The browser's SDL 1.2 layer, checked on the desktop against sdl12-compat (a unit test).
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev
  # The compiler cache the builds share.
  ccache
  # The world table's client against a stand-in table in the test's own process.
  libcpp-httplib-dev
)

# The Debian 13 root of tools/debian13-check.sh: the build packages and what the in-process suite
# needs (the assets' generator and its fonts, GoogleTest, Google Benchmark, SDL2 for the browser
# layer's check), ccache for later builds, and the world table's service with its script test
# (whose cpp-httplib the world client's tests use too); no window, browser or cross compiler.
HELIXIR_DEBIAN13_PACKAGES=("${HELIXIR_BUILD_PACKAGES[@]}"
  googletest libgtest-dev libbenchmark-dev
  python3 python3-pil vorbis-tools fonts-dejavu-core fonts-dejavu-extra fonts-terminus
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev ccache "${HELIXIR_SERVER_PACKAGES[@]}")

# Installs whichever of the named packages are missing: with apt-get as root, through sudo
# otherwise, or prints the command to run and fails.
helixir_ensure_packages() {
  local missing=() p
  local -A seen=()
  if ! command -v dpkg-query >/dev/null 2>&1; then
    echo "This is not a Debian-based system; install the equivalents of: $*" >&2
    return 0
  fi
  for p in "$@"; do
    # The lists share some packages (python3 is in several); each is asked for once.
    [ -z "${seen[$p]:-}" ] || continue
    seen[$p]=1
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
