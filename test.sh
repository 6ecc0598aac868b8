#!/usr/bin/env bash
# Installs what the build and the tests need, builds with warnings as errors in build-tests/
# and runs the whole test suite. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"
source tools/packages.sh
helixir_ensure_packages "${HELIXIR_BUILD_PACKAGES[@]}" "${HELIXIR_TEST_PACKAGES[@]}"

jobs=$(nproc)
cmake -S . -B build-tests -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHELIXIR_WERROR=ON >/dev/null
cmake --build build-tests -j"$jobs"
ctest --test-dir build-tests --output-on-failure -j"$jobs"
