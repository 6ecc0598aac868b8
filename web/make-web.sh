#!/usr/bin/env bash
# Builds the game for the browser and lays out the page: index.html, page.js, helixir.js,
# helixir.wasm, helixir.data (the game's data), sw.js (the page kept for offline play),
# manifest.webmanifest and icons/ (the page as an installed app), all that a static web host
# needs. The page's sizes and hashes are written in by web/stamp-page.sh.
#   web/make-web.sh [--build-dir DIR] [--out DIR] [--no-zip] [--golden-visit]
# --build-dir  where CMake builds (default: build-web)
# --out        where helixir-web.zip goes (default: here)
# --no-zip     only build and lay out the page (in BUILD_DIR/page)
# --golden-visit  also build the golden screens' visit for the page's tests (tests/web/golden, the
#              browser build's tests) in BUILD_DIR/golden-visit, beside the page; it is no part of
#              the page or the zip
# Prints the page's folder on its last line.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=build-web
out=$root
zip=1
visit=0
while [ $# -gt 0 ]; do
  case $1 in
    --build-dir) build=$2; shift 2 ;;
    --out) mkdir -p "$2"; out=$(realpath "$2"); shift 2 ;;
    --no-zip) zip=0; shift ;;
    --golden-visit) visit=1; shift ;;
    *) echo "usage: $0 [--build-dir DIR] [--out DIR] [--no-zip] [--golden-visit]" >&2; exit 2 ;;
  esac
done

stack=$(web/build-stack.sh)
# emcc's optimiser needs Debian's acorn, which a node from another vendor does not see.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
# The visit is one of the browser build's tests (tests/web/golden/CMakeLists.txt).
tests=()
if [ "$visit" = 1 ]; then
  tests=(-DHELIXIR_BUILD_TESTS=ON)
fi
# The page is compiled by emcc, which the desktop's compiler cache (test.sh) does not take.
unset CMAKE_C_COMPILER_LAUNCHER CMAKE_CXX_COMPILER_LAUNCHER
if [ ! -f "$build/CMakeCache.txt" ]; then
  emcmake cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DHELIXIR_WEB_STACK="$stack" \
    -DHELIXIR_BUILD_TESTS=OFF -DHELIXIR_BUILD_BENCH=OFF "${tests[@]}" >/dev/null
else
  cmake "$build" -DHELIXIR_WEB_STACK="$stack" "${tests[@]}" >/dev/null
fi
cmake --build "$build" --target helixir -j"$(nproc)" >&2
if [ "$visit" = 1 ]; then
  cmake --build "$build" --target helixir_golden_visit -j"$(nproc)" >&2
fi

page=$build/page
rm -rf "$page"
mkdir -p "$page"
cp web/index.html web/page.js web/world.js web/sw.js web/manifest.webmanifest "$build"/helixir.js "$build"/helixir.wasm \
  "$build"/helixir.data "$page/"
mkdir "$page/icons"
cp data/icons/helixir.png data/icons/helixir-192.png data/icons/helixir-512.png data/icons/helixir-maskable-512.png \
  "$page/icons/"
web/stamp-page.sh "$page"
if [ "$zip" = 1 ]; then
  rm -f "$out/helixir-web.zip"
  (cd "$page" && find . -type f -printf '%P\n' | LC_ALL=C sort | zip -q -X "$out/helixir-web.zip" -@)
  echo "make-web.sh: built $out/helixir-web.zip" >&2
fi
realpath "$page"
