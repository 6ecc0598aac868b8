#!/usr/bin/env bash
# Instructions per rules frame with 3, 6 and 12 creatures of 12 segments each, spread over the
# quadrants, crowded into one quadrant without contact, and crowded with every head touching.
# Usage: bench/rules/run.sh [build-dir]   (the build dir must contain the rules_bench target)
set -euo pipefail
build=${1:-build-tests}
cd "$(dirname "$0")/../.."
source tools/packages.sh
helixir_ensure_packages valgrind
cmake --build "$build" --target rules_bench -j2 >/dev/null
bench=$(find "$build" -name rules_bench -type f -perm -u+x | head -n 1)
frames=200
printf '%-10s %9s %16s\n' layout creatures "instr/frame"
for layout in spread crowded touching; do
  for n in 3 6 12; do
    out=$(valgrind --tool=callgrind --callgrind-out-file=/dev/null --toggle-collect=rulesFrame \
      "$bench" "$n" "$layout" "$frames" 2>&1)
    collected=$(sed -n 's/.*Collected : \([0-9]*\).*/\1/p' <<<"$out")
    printf '%-10s %9d %16d\n' "$layout" "$n" $((collected / frames))
  done
done
