#!/usr/bin/env bash
# Installs what the game needs, builds it in build/ and starts it.
# ./play.sh --web [PORT] builds the game for the browser instead and serves the page on
# 127.0.0.1 (web/serve.sh), printing its address.
set -euo pipefail
cd "$(dirname "$0")"
[ "${1:-}" = --web ] && exec web/serve.sh "${@:2}"
source tools/packages.sh
helixir_ensure_packages "${HELIXIR_BUILD_PACKAGES[@]}"

if [ ! -f build/CMakeCache.txt ]; then
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHELIXIR_BUILD_TESTS=OFF -DHELIXIR_BUILD_BENCH=OFF >/dev/null
fi
cmake --build build --target helixir -j"$(nproc)" >/dev/null
exec dist/launch.sh build/helixir data "$@"
