#!/usr/bin/env bash
# Installs what the build and the tests need, then:
#   1. builds everything with warnings as errors in build-tests/ and runs the whole test suite
#      (unit, integration, the real binary in a window under Xvfb, the assets, soaks);
#   2. builds the tests with AddressSanitizer and UndefinedBehaviorSanitizer in build-asan/,
#      runs them, and plays 100,000 frames of the demo through the real game;
#   3. cross-builds the SDL-free core for the handheld's 32-bit ARM and runs its tests under
#      qemu-arm;
#   4. fuzzes the data-file readers for a short while.
# Exits non-zero on any failure. HELIXIR_TEST_QUICK=1 runs step 1 only.
set -euo pipefail
cd "$(dirname "$0")"
source tools/packages.sh
helixir_ensure_packages "${HELIXIR_BUILD_PACKAGES[@]}" "${HELIXIR_TEST_PACKAGES[@]}"

jobs=$(nproc)
step() { printf '\n== %s\n' "$*"; }

step "build and test (warnings are errors)"
cmake -S . -B build-tests -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHELIXIR_WERROR=ON >/dev/null
cmake --build build-tests -j"$jobs"
ctest --test-dir build-tests --output-on-failure -j"$jobs"

[ "${HELIXIR_TEST_QUICK:-0}" = 1 ] && exit 0

step "sanitizers: AddressSanitizer, UndefinedBehaviorSanitizer, LeakSanitizer"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/tools/lsan.supp:print_suppressions=0
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DHELIXIR_SANITIZE=ON -DHELIXIR_BUILD_BENCH=OFF >/dev/null
cmake --build build-asan -j"$jobs"
# The window and asset-generator tests run the same binary and data as step 1.
ctest --test-dir build-asan --output-on-failure -j"$jobs" -LE 'e2e|assets' -E 'assets_match_generator'
build-asan/tests/soak/game_soak 100000 20000
build-asan/tests/soak/state_cycles 1000

step "the handheld's ARM: SDL-free core and its tests under qemu-arm"
cmake -S . -B build-arm -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHELIXIR_WERROR=ON -DHELIXIR_CORE_ONLY=ON \
  -DHELIXIR_GTEST_FROM_SOURCE=ON -DCMAKE_SYSTEM_NAME=Linux -DCMAKE_SYSTEM_PROCESSOR=arm \
  -DCMAKE_CXX_COMPILER=arm-linux-gnueabi-g++ -DCMAKE_C_COMPILER=arm-linux-gnueabi-gcc \
  -DCMAKE_CXX_FLAGS="-Wno-psabi" -DCMAKE_EXE_LINKER_FLAGS="-static" \
  -DCMAKE_CROSSCOMPILING_EMULATOR=qemu-arm >/dev/null
cmake --build build-arm -j"$jobs"
ctest --test-dir build-arm --output-on-failure -j"$jobs"

step "fuzzing the data-file readers"
fuzz/run.sh 30
