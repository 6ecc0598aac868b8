#!/usr/bin/env bash
# Redraws the golden screens of tests/golden/ after an intended change of the game's look:
# runs the scripted visit of tests/integration/GoldenScreenTest.cpp and stores its screens as PNG,
# and the FreeType version that drew their text in tests/golden/freetype.txt.
#   tools/refresh-golden.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-tests}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cmake --build "$build" --target integration_tests -j"$(nproc)" >/dev/null
HELIXIR_GOLDEN_OUT="$out" "$build/tests/integration_tests" --gtest_filter='GoldenScreens.MatchTheStoredPictures' >/dev/null
/usr/bin/python3 - "$out" "$root/tests/golden" <<'PY'
import os, sys
from PIL import Image
src, dst = sys.argv[1], sys.argv[2]
os.makedirs(dst, exist_ok=True)
for name in sorted(os.listdir(src)):
    if name.endswith(".bmp"):
        Image.open(os.path.join(src, name)).convert("RGB").save(
            os.path.join(dst, name[:-4] + ".png"), "PNG", optimize=True)
        print("tests/golden/" + name[:-4] + ".png")
PY
cp "$out/freetype.txt" "$root/tests/golden/freetype.txt"
echo "tests/golden/freetype.txt: FreeType $(cat "$root/tests/golden/freetype.txt")"
