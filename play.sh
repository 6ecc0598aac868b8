#!/usr/bin/env bash
# Installs what the game needs, builds it in build/ and starts it.
# ./play.sh --web [PORT] builds the game for the browser instead and serves the page on
# 127.0.0.1 (web/serve.sh), printing its address.
# ./play.sh --table [ADDR:PORT] starts a world table instead: helixir-server on SQLite (its file in
# ~/.local/share/helixir-server/), two verifier workers, serving the page on the same address
# (127.0.0.1:8080 by default); desktop games reach it with "world = http://ADDR:PORT" in
# settings.ini.
set -euo pipefail
cd "$(dirname "$0")"
[ "${1:-}" = --web ] && exec web/serve.sh "${@:2}"
source tools/packages.sh
if [ "${1:-}" = --table ]; then
  helixir_ensure_packages "${HELIXIR_BUILD_PACKAGES[@]}" "${HELIXIR_SERVER_PACKAGES[@]}"
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHELIXIR_BUILD_TESTS=OFF -DHELIXIR_BUILD_BENCH=OFF \
    -DHELIXIR_REQUIRE_SERVER=ON >/dev/null
  cmake --build build --target helixir-server helixir-verifier -j"$(nproc)" >/dev/null
  page=$(web/make-web.sh --no-zip | tail -n1)
  state=${XDG_DATA_HOME:-$HOME/.local/share}/helixir-server
  mkdir -p "$state"
  exec build/helixir-server --listen "${2:-127.0.0.1:8080}" --db "$state/world.sqlite" --workers 2 --page "$page"
fi
helixir_ensure_packages "${HELIXIR_BUILD_PACKAGES[@]}"

if [ ! -f build/CMakeCache.txt ]; then
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHELIXIR_BUILD_TESTS=OFF -DHELIXIR_BUILD_BENCH=OFF >/dev/null
fi
cmake --build build --target helixir -j"$(nproc)" >/dev/null
exec dist/launch.sh build/helixir data "$@"
