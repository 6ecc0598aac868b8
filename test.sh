#!/usr/bin/env bash
# Installs what the build and the tests need, then runs these steps, each named in its heading
# ("== NAME: ...") and in the line that gives its time ("NAME step: N s"):
#   format      checks the sources' format (clang-format);
#   build       builds everything with warnings as errors in build-tests/ and runs the whole
#               in-process suite (unit, integration, golden screens, the assets, soaks, the scripts);
#   window      the real binary in a window under Xvfb, installed, and as a Debian package, beside
#               the sanitizers (it mostly waits for the game);
#   sanitizers  builds the tests with AddressSanitizer and UndefinedBehaviorSanitizer in build-asan/,
#               runs them, and plays 100,000 frames of the demo through the real game;
#   browser     builds the game for the browser (web/make-web.sh: the library stack from Debian's
#               sources, made once per machine, and the page) and plays the page in headless
#               Chromium (tests/web/run.sh);
#   arm32       cross-builds the game for the handheld's 32-bit ARM (both platform variants) and
#               runs every in-process test, a 20,000-frame demo and a game recorded on x86 under
#               qemu-arm;
#   arm64       the same suite and demo for today's 64-bit ARM handhelds under qemu-aarch64;
#   port        makes the port's zip from the arm64 build and runs tests/port's checks: its own
#               SDL_mixer decodes every sound as Debian's does (check-sounds.sh); it runs on a bare
#               device's root of Debian 12 and of Debian 13, whose Mesa drivers load with the
#               game's library path (check-device.sh); through its own C library as on older
#               firmware (check-route.sh); and in a window with signals in the name entry
#               (check-signals.sh);
#   fuzz        fuzzes the data-file and replay readers for a short while, beside port;
#   debian13    builds everything with warnings as errors and runs the in-process suite in a Debian
#               13 root (tools/debian13-check.sh; the root is made once per machine, beside the
#               first steps), beside port and fuzz.
# Exits non-zero on any failure. HELIXIR_TEST_QUICK=1 runs format, build and window only;
# HELIXIR_TEST_WEB=0 leaves browser out, HELIXIR_TEST_ARM=0 arm32, arm64 and port (for a system
# whose mirror has no armel packages), HELIXIR_TEST_DEBIAN13=0 debian13, each saying so.
set -euo pipefail
cd "$(dirname "$0")"
source tools/packages.sh
helixir_ensure_packages "${HELIXIR_BUILD_PACKAGES[@]}" "${HELIXIR_TEST_PACKAGES[@]}" "${HELIXIR_SERVER_PACKAGES[@]}"

# A compiler cache shared by every clone and build folder on the machine, as the sysroots and the
# browser's libraries are: a clone's builds (desktop, sanitizers, both ARMs) compile only what
# changed since any clone last built it. Paths are taken relative to the checkout, so that
# clones in other folders share it.
export CCACHE_DIR=${CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/helixir/ccache}
export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1
export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache

jobs=$(nproc)
# step NAME WHAT: the heading of the step NAME; step_done prints how long the last one took.
step() {
  step_name=$1
  step_started=$SECONDS
  printf '\n== %s: %s\n' "$1" "$2"
}
step_done() { echo "$step_name step: $((SECONDS - step_started)) s"; }

# Steps that run beside others: beside NAME COMMAND... starts COMMAND in the background, in a
# process group of its own, its output kept; collect NAME [WHAT] waits for it, then prints its
# output, its time and its status ("NAME step: ..." or "WHAT: ..."), and returns that status.
# What is still running when the script ends is stopped.
declare -A beside_pid beside_log beside_started
beside() {
  local name=$1
  shift
  beside_log[$name]=$(mktemp)
  beside_started[$name]=$SECONDS
  setsid "$@" >"${beside_log[$name]}" 2>&1 &
  beside_pid[$name]=$!
}
collect() {
  local name=$1 status=0
  wait "${beside_pid[$name]}" || status=$?
  cat "${beside_log[$name]}"
  rm -f "${beside_log[$name]}"
  unset "beside_pid[$name]" "beside_log[$name]"
  echo "${2:-$name step}: $((SECONDS - beside_started[$name])) s, status $status"
  return "$status"
}
stop_beside() {
  local pid
  for pid in "${beside_pid[@]}"; do kill -- "-$pid" 2>/dev/null || true; done
  rm -f "${beside_log[@]}"
}
trap stop_beside EXIT

# The Debian 13 root is made early, beside the first steps, where it waits mostly for the mirror;
# the debian13 step waits for it (tools/debian13-check.sh makes it under a lock). Left out on
# Debian 13 itself, whose build step is that check.
debian13=${HELIXIR_TEST_DEBIAN13:-1}
[ "${HELIXIR_TEST_QUICK:-0}" = 1 ] && debian13=0
if [ "$debian13" = 1 ] && [ "$(. /etc/os-release && echo "${VERSION_CODENAME:-}")" = trixie ]; then
  debian13=trixie
fi
if [ "$debian13" = 1 ]; then
  step debian13 "its Debian 13 root made beside the next steps, if not made yet"
  beside debian13 nice -n 10 tools/debian13-check.sh --make-root
fi

step format "the sources' format"
tools/check-format.sh
step_done

step build "build and test (warnings are errors)"
cmake -S . -B build-tests -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHELIXIR_WERROR=ON -DHELIXIR_REQUIRE_SERVER=ON >/dev/null
cmake --build build-tests -j"$jobs"
ctest --test-dir build-tests --output-on-failure -j"$jobs" -LE e2e
step_done

if [ "${HELIXIR_TEST_QUICK:-0}" = 1 ]; then
  step window "the real binary in a window, installed, and as a package"
  ctest --test-dir build-tests --output-on-failure -L e2e
  step_done
  exit 0
fi

# The tests of the real binary in a window (Xvfb), installed and as a Debian package spend most
# of their minutes waiting for the game to reach a screen: they run one after another beside the
# sanitizer step, which works at the lowest priority so that the games get the processor when
# they need it.
step window "the real binary in a window, installed, and as a package: started beside the sanitizers"
beside window ctest --test-dir build-tests --output-on-failure -L e2e

step sanitizers "AddressSanitizer, UndefinedBehaviorSanitizer, LeakSanitizer"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/tools/lsan.supp:print_suppressions=0
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DHELIXIR_SANITIZE=ON -DHELIXIR_BUILD_BENCH=OFF >/dev/null
nice -n 19 cmake --build build-asan -j"$jobs"
# The window and asset-generator tests run the same binary and data as the build step.
nice -n 19 ctest --test-dir build-asan --output-on-failure -j"$jobs" -LE 'e2e|assets' -E 'assets_match_generator'
nice -n 19 build-asan/tests/soak/game_soak 100000 20000
nice -n 19 build-asan/tests/soak/state_cycles 1000
step_done

step window "the real binary in a window, installed, and as a package: results"
collect window

# The game in a browser: the library stack from Debian's sources (made once per machine, about
# ten minutes the first time), the page built with Emscripten from the same sources, and the
# page played in headless Chromium (tests/web/run.sh). HELIXIR_TEST_WEB=0 leaves it out.
web_step() {
  step browser "the game in a browser: the page in headless Chromium"
  tests/web/run.sh
  step_done
}
if [ "${HELIXIR_TEST_WEB:-1}" = 1 ]; then
  web_step
else
  step browser "left out (HELIXIR_TEST_WEB=0)"
fi

# The handheld's 32-bit ARM: the whole in-process suite and a demo soak under qemu-arm.
# Our code is built for the console's ARM920T and linked against Debian's armel libraries in a
# sysroot shared by every clone (tools/arm-sysroot.sh makes it once). The desktop variant runs the
# tests: they press keys, and its platform layer runs no shell command, where the handheld's
# loads the console's kernel module through /sbin at start-up. The handheld variant, the one that
# ships, is built as well. The window is the handheld's own 320x240: sdl12-compat's software 3x
# scaling of every frame on the dummy driver is SDL's code, tested in the build step, and slow
# under qemu.
arm_32bit() {
  step arm32 "the handheld's 32-bit ARM: the whole in-process suite and a demo soak under qemu-arm"
  local arm_sysroot replay_dir
  helixir_configure_arm build-arm armel -DHELIXIR_PLATFORM=desktop -DHELIXIR_BUILD_BENCH=OFF
  arm_sysroot=$helixir_arm_sysroot
  cmake --build build-arm -j"$jobs"
  helixir_configure_arm build-arm-handheld armel -DHELIXIR_PLATFORM=handheld \
    -DHELIXIR_BUILD_TESTS=OFF -DHELIXIR_BUILD_BENCH=OFF
  cmake --build build-arm-handheld -j"$jobs"
  # Everything that runs in process; the window tests (Xvfb, xdotool) and the asset generator
  # stay on x86.
  export SDL12COMPAT_WINDOW_SCALING=1
  ctest --test-dir build-arm --output-on-failure -j"$jobs" -LE e2e -E 'assets_match_generator'
  qemu-arm -L "$arm_sysroot" build-arm/tests/soak/game_soak 20000 5000
  # A game recorded here on x86 (through pushed keys) plays back under qemu-arm to the same pixels
  # in every frame, and --verify confirms its score there.
  replay_dir=$(mktemp -d)
  HELIXIR_REPLAY_EXPORT=$replay_dir build-tests/tests/integration_tests --gtest_filter='ReplayTest.AFinished*' >/dev/null
  HELIXIR_REPLAY_FROM=$replay_dir qemu-arm -L "$arm_sysroot" build-arm/tests/integration_tests --gtest_filter='ReplayTest.*'
  rm -rf "$replay_dir"
  unset SDL12COMPAT_WINDOW_SCALING
  step_done
}

# The same for arm64, the build that the port ships (the desktop variant: the pad through SDL's
# game-controller mapping).
arm_64bit() {
  step arm64 "today's 64-bit ARM handhelds: the in-process suite and a demo soak under qemu-aarch64"
  local aarch64_sysroot
  helixir_configure_arm build-aarch64 arm64 -DHELIXIR_PLATFORM=desktop -DHELIXIR_BUILD_BENCH=OFF
  aarch64_sysroot=$helixir_arm_sysroot
  cmake --build build-aarch64 -j"$jobs"
  export SDL12COMPAT_WINDOW_SCALING=1
  ctest --test-dir build-aarch64 --output-on-failure -j"$jobs" -LE e2e -E 'assets_match_generator'
  qemu-aarch64 -L "$aarch64_sysroot" build-aarch64/tests/soak/game_soak 20000 5000
  unset SDL12COMPAT_WINDOW_SCALING
  step_done
}

# The port's zip made from the arm64 build; its sounds decoded with its own SDL_mixer and with
# Debian's, byte for byte the same; the zip run by its launch script in a root holding only the C
# library and SDL2, as a handheld's firmware offers, of Debian 12 and of Debian 13 (a newer C
# library and SDL2, as newer firmware has; in a root with Mesa, its GBM/DRI drivers and EGL load
# with the library path the script gives the game); the route for firmware with an older C library: the
# launch script's choice, the game on the zip's own loader and C library in the Debian 12 root
# (about 20 s); then its game in a window under Xvfb: TERM in the name entry and during a store
# that waits for the lock keeps the entry (about 40 s).
arm_port_checks() {
  step port "the port's zip from the arm64 build: its sounds, on bare devices, the older firmware's route, signals"
  local port_out
  port_out=$(mktemp -d)
  tools/port/make-port.sh --build-dir build-aarch64 --out "$port_out"
  tests/port/check-sounds.sh "$port_out/helixir-port-aarch64.zip"
  tests/port/check-device.sh "$port_out/helixir-port-aarch64.zip"
  tests/port/check-device.sh --suite trixie "$port_out/helixir-port-aarch64.zip"
  tests/port/check-route.sh "$port_out/helixir-port-aarch64.zip"
  tests/port/check-signals.sh "$port_out/helixir-port-aarch64.zip" build-tests/tools/credits/helixir_credits
  rm -rf "$port_out"
  step_done
}

# The fuzzing and the debian13 step run beside the port's checks, which mostly wait for the game
# under qemu, at a lower priority; their results follow the port's. The fuzzing is a short run of
# the data-file and replay readers. The debian13 step (tools/debian13-check.sh) builds the whole
# tree with warnings as errors in build-debian13/ and runs the in-process suite in a Debian 13 root
# (the next release's compiler and libraries), with the working tree as it is seen read-only.
beside_port() {
  step fuzz "the data-file and replay readers fuzzed for a short while: started beside the port's checks"
  beside fuzz nice -n 10 fuzz/run.sh 30
  case $debian13 in
    1)
      step debian13 "the whole build and the in-process suite in a Debian 13 root: started beside the port's checks"
      # The root made beside the first steps (the check makes it if that failed).
      collect debian13 "the Debian 13 root" || true
      beside debian13 nice -n 10 env HELIXIR_JOBS="$jobs" tools/debian13-check.sh
      ;;
    trixie) step debian13 "left out: this machine is Debian 13, whose build step is that check" ;;
    *) step debian13 "left out (HELIXIR_TEST_DEBIAN13=0)" ;;
  esac
}

if [ "${HELIXIR_TEST_ARM:-1}" = 1 ]; then
  source tools/arm-build.sh
  arm_32bit
  arm_64bit
  beside_port
  arm_port_checks
else
  step arm32 "left out (HELIXIR_TEST_ARM=0)"
  step arm64 "left out (HELIXIR_TEST_ARM=0)"
  step port "left out (HELIXIR_TEST_ARM=0)"
  beside_port
fi

step fuzz "results"
fuzz_status=0
collect fuzz || fuzz_status=$?
if [ "$debian13" = 1 ]; then
  step debian13 "results"
  collect debian13
fi
exit "$fuzz_status"
