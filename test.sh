#!/usr/bin/env bash
# Installs what the build and the tests need, checks the sources' format, then:
#   1. builds everything with warnings as errors in build-tests/ and runs the whole test suite
#      (unit, integration, the assets, soaks; then, beside step 2, the real binary in a window
#      under Xvfb, installed, and as a Debian package);
#   2. builds the tests with AddressSanitizer and UndefinedBehaviorSanitizer in build-asan/,
#      runs them, and plays 100,000 frames of the demo through the real game;
#   3. builds the game for the browser (web/make-web.sh: the library stack from Debian's sources,
#      made once per machine, and the page) and plays the page in headless Chromium
#      (tests/web/run.sh);
#   4. cross-builds the game for the handheld's 32-bit ARM (both platform variants) and runs
#      every in-process test, a 20,000-frame demo and a game recorded on x86 under qemu-arm;
#      then the same suite and demo for today's 64-bit ARM handhelds under qemu-aarch64, makes
#      the port's zip from that build, checks that its own SDL_mixer decodes every sound as
#      Debian's does (tools/port/check-sounds.sh), runs it on a bare device's root of Debian 12
#      and of Debian 13 (tools/port/check-device.sh), and in a window with signals in the name
#      entry (tools/port/check-signals.sh);
#   5. fuzzes the data-file readers for a short while (beside the port's checks of step 4).
# Exits non-zero on any failure. HELIXIR_TEST_QUICK=1 runs step 1 only; HELIXIR_TEST_WEB=0 leaves
# step 3 out and HELIXIR_TEST_ARM=0 step 4, saying so (for a system whose mirror has no armel
# packages).
set -euo pipefail
cd "$(dirname "$0")"
source tools/packages.sh
helixir_ensure_packages "${HELIXIR_BUILD_PACKAGES[@]}" "${HELIXIR_TEST_PACKAGES[@]}"

jobs=$(nproc)
step() { printf '\n== %s\n' "$*"; }

step "source format"
tools/check-format.sh

step "build and test (warnings are errors)"
cmake -S . -B build-tests -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHELIXIR_WERROR=ON >/dev/null
cmake --build build-tests -j"$jobs"
ctest --test-dir build-tests --output-on-failure -j"$jobs" -LE e2e

if [ "${HELIXIR_TEST_QUICK:-0}" = 1 ]; then
  step "the real binary in a window, installed, and as a package"
  ctest --test-dir build-tests --output-on-failure -L e2e
  exit 0
fi

# The tests of the real binary in a window (Xvfb), installed and as a Debian package spend most
# of their minutes waiting for the game to reach a screen: they run one after another beside the
# sanitizer step, which works at the lowest priority so that the games get the processor when
# they need it.
step "the real binary in a window, installed, and as a package: started beside the sanitizers"
e2e_log=$(mktemp)
ctest --test-dir build-tests --output-on-failure -L e2e >"$e2e_log" 2>&1 &
e2e_pid=$!
trap 'kill "$e2e_pid" 2>/dev/null; rm -f "$e2e_log"' EXIT
e2e_started=$SECONDS

step "sanitizers: AddressSanitizer, UndefinedBehaviorSanitizer, LeakSanitizer"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/tools/lsan.supp:print_suppressions=0
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DHELIXIR_SANITIZE=ON -DHELIXIR_BUILD_BENCH=OFF >/dev/null
nice -n 19 cmake --build build-asan -j"$jobs"
# The window and asset-generator tests run the same binary and data as step 1.
nice -n 19 ctest --test-dir build-asan --output-on-failure -j"$jobs" -LE 'e2e|assets' -E 'assets_match_generator'
nice -n 19 build-asan/tests/soak/game_soak 100000 20000
nice -n 19 build-asan/tests/soak/state_cycles 1000

step "the real binary in a window, installed, and as a package: results"
e2e_status=0
wait "$e2e_pid" || e2e_status=$?
trap - EXIT
cat "$e2e_log"
rm -f "$e2e_log"
echo "window, install and package tests: $((SECONDS - e2e_started)) s, status $e2e_status"
[ "$e2e_status" = 0 ] || exit "$e2e_status"

# The game in a browser: the library stack from Debian's sources (made once per machine, about
# ten minutes the first time), the page built with Emscripten from the same sources, and the
# page played in headless Chromium (tests/web/run.sh). HELIXIR_TEST_WEB=0 leaves it out.
web_step() {
  step "the game in a browser: the page in headless Chromium"
  local web_started=$SECONDS
  tests/web/run.sh
  echo "browser step: $((SECONDS - web_started)) s"
}
if [ "${HELIXIR_TEST_WEB:-1}" = 1 ]; then
  web_step
else
  step "the game in a browser: left out (HELIXIR_TEST_WEB=0)"
fi

# The handheld's 32-bit ARM: the whole in-process suite and a demo soak under qemu-arm.
# Our code is built for the console's ARM920T and linked against Debian's armel libraries in a
# sysroot shared by every clone (tools/arm-sysroot.sh makes it once). The desktop variant runs the
# tests: they press keys, and its platform layer runs no shell command, where the handheld's
# loads the console's kernel module through /sbin at start-up. The handheld variant, the one that
# ships, is built as well. The window is the handheld's own 320x240: sdl12-compat's software 3x
# scaling of every frame on the dummy driver is SDL's code, tested in step 1, and slow under qemu.
arm_32bit() {
  step "the handheld's 32-bit ARM: the whole in-process suite and a demo soak under qemu-arm"
  local started=$SECONDS arm_sysroot replay_dir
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
  echo "ARM step: $((SECONDS - started)) s"
}

# The same for arm64, the build that the port ships (the desktop variant: the pad through SDL's
# game-controller mapping).
arm_64bit() {
  step "today's 64-bit ARM handhelds: the in-process suite, a demo soak and the port on a bare device"
  aarch64_started=$SECONDS
  local aarch64_sysroot
  helixir_configure_arm build-aarch64 arm64 -DHELIXIR_PLATFORM=desktop -DHELIXIR_BUILD_BENCH=OFF
  aarch64_sysroot=$helixir_arm_sysroot
  cmake --build build-aarch64 -j"$jobs"
  export SDL12COMPAT_WINDOW_SCALING=1
  ctest --test-dir build-aarch64 --output-on-failure -j"$jobs" -LE e2e -E 'assets_match_generator'
  qemu-aarch64 -L "$aarch64_sysroot" build-aarch64/tests/soak/game_soak 20000 5000
  unset SDL12COMPAT_WINDOW_SCALING
}

# The port's zip made from the arm64 build; its sounds decoded with its own SDL_mixer and with
# Debian's, byte for byte the same; the zip run by its launch script in a root holding only the C
# library and SDL2, as a handheld's firmware offers, of Debian 12 and of Debian 13 (a newer C
# library and SDL2, as newer firmware has); the route for firmware with an older C library: the
# launch script's choice, the game on the zip's own loader and C library in the Debian 12 root
# (about 20 s); then its game in a window under Xvfb: TERM in the name entry and during a store
# that waits for the lock keeps the entry (about 40 s).
arm_port_checks() {
  local port_out
  port_out=$(mktemp -d)
  tools/port/make-port.sh --build-dir build-aarch64 --out "$port_out"
  tests/port/check-sounds.sh "$port_out/helixir-port-aarch64.zip"
  tests/port/check-device.sh "$port_out/helixir-port-aarch64.zip"
  tests/port/check-device.sh --suite trixie "$port_out/helixir-port-aarch64.zip"
  tests/port/check-route.sh "$port_out/helixir-port-aarch64.zip"
  tests/port/check-signals.sh "$port_out/helixir-port-aarch64.zip" build-tests/tools/credits/helixir_credits
  rm -rf "$port_out"
  echo "64-bit ARM step: $((SECONDS - aarch64_started)) s"
}

# fuzz_beside COMMAND...: a short fuzzing run of the data-file and replay readers beside COMMAND,
# at a lower priority (the port's checks mostly wait for the game under qemu); its results
# follow COMMAND's, and its status is the script's.
fuzz_beside() {
  local fuzz_log fuzz_pid fuzz_status=0
  fuzz_log=$(mktemp)
  nice -n 10 fuzz/run.sh 30 >"$fuzz_log" 2>&1 &
  fuzz_pid=$!
  # shellcheck disable=SC2064 # the names are fixed now
  trap "kill $fuzz_pid 2>/dev/null; rm -f '$fuzz_log'" EXIT
  "$@"
  step "fuzzing the data-file readers"
  wait "$fuzz_pid" || fuzz_status=$?
  trap - EXIT
  cat "$fuzz_log"
  rm -f "$fuzz_log"
  return "$fuzz_status"
}

if [ "${HELIXIR_TEST_ARM:-1}" = 1 ]; then
  source tools/arm-build.sh
  arm_32bit
  arm_64bit
  fuzz_beside arm_port_checks
else
  step "the handhelds' ARM: left out (HELIXIR_TEST_ARM=0)"
  fuzz_beside true
fi
