#!/usr/bin/env bash
# What the game costs, against what the handheld has: one table of instructions per frame for
# every screen at its busiest, the rules step, the screen effects, and the peak memory of two
# minutes of demo play. Builds what it needs first (in build-tests/, configured if need be).
#
# Usage: ./bench.sh [BUILD_DIR [ARM_BUILD_DIR [AARCH64_BUILD_DIR]]]
#        (HELIXIR_BENCH_ARM=0: the x86 table only)
# The cases and the rows they make are listed once, in bench/cases.txt.
#
# The handheld runs at 200 MHz: 6.7 million cycles per frame at 30 frames per second. A screen
# should stay within a quarter of that, 1.5 million instructions per frame, leaving the rest to
# the mixer, the flip and the slower machine; a program had about 24 MB of memory there.
#
# Where the figures come from (all on SDL's dummy drivers):
#   screens  bench/callgrind.sh: the frame benchmarks, the game's own update, handleInput and
#            draw without SDL_Flip; name entry and a credits page per call of their benchmarks.
#   rules    bench/rules/run.sh: one rules frame with 12 creatures of 12 segments.
#   effects  bench/callgrind.sh: the pause menu's static, the credits' full-screen static and
#            their coloured border.
#   memory   /usr/bin/time -v of tests/soak/game_soak: the real game playing its demo for
#            3,600 frames (two minutes of game time) on a manual clock.
#
# The second table counts the same cases in ARM instructions: the game cross-built for the
# handheld (tools/arm-handheld.cmake, in ARM_BUILD_DIR, default build-arm) and run under qemu-arm
# with our counting plugin (bench/arm/count.sh says how). An ARM920T takes more than one cycle
# for loads, stores and taken branches, and the mixer and the flip need their share, so a
# screen may use half the 6.67 M cycles of a frame (3.3 M instructions); we aim at 2.0 M.
# Its aarch64 column counts the same under qemu-aarch64 for today's 64-bit handhelds (the port's
# build, in AARCH64_BUILD_DIR, default build-aarch64), with one more row: the flip, which there
# is sdl12-compat uploading the frame to SDL2 rather than the console's page flip.
set -euo pipefail
cd "$(dirname "$0")"
source tools/packages.sh
helixir_ensure_packages "${HELIXIR_BUILD_PACKAGES[@]}" valgrind libbenchmark-dev
arm=${HELIXIR_BENCH_ARM:-1}
[ "$arm" = 0 ] || helixir_ensure_packages g++-arm-linux-gnueabi g++-aarch64-linux-gnu qemu-user mmdebstrap

build=${1:-build-tests}
if [ -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" >/dev/null # picks up Google Benchmark if it came after the first configure
else
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHELIXIR_WERROR=ON >/dev/null
fi
targets=$(cmake --build "$build" --target help | sed -n 's/^\.\.\. \([A-Za-z0-9_]*_bench\)$/\1/p')
# shellcheck disable=SC2086 # one word per target
cmake --build "$build" -j2 --target $targets game_soak >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "Measuring (a few minutes under valgrind)..." >&2
source bench/cases.sh
# The names of the frame and call cases that have a row in the tables, as one pattern.
table_names=$(bench_cases --in-tables --kind frame,call | cut -d'|' -f3 | paste -sd'|' -)
bench/callgrind.sh "$build" "^($table_names)\$" >"$work/callgrind" || echo "bench/callgrind.sh failed; its figures show as n/a" >&2
bench/rules/run.sh "$build" >"$work/rules" 2>/dev/null || echo "bench/rules/run.sh failed" >&2
/usr/bin/time -v "$build/tests/soak/game_soak" 3600 3600 >/dev/null 2>"$work/memory" ||
  echo "game_soak failed; the memory shows as n/a" >&2

# The figure of the callgrind.sh line of the benchmark NAME.
callgrind_figure() {
  awk -v name="$1" 'NR > 1 && $1 == name && $2 ~ /^[0-9]+$/ { print $2; exit }' "$work/callgrind"
}
rules_figure() {
  awk -v layout="$1" -v n="$2" '$1 == layout && $2 == n { print $3; exit }' "$work/rules"
}

budget=6700000
target=1500000
memory_target_kb=$((24 * 1024))
fmt_instr() { awk -v n="$1" 'BEGIN { printf "%.3f M", n / 1e6 }'; }
line() { printf '%-52s %9s %12s %9s %9s %8s  %s\n' "$@"; }
# before NAME COLUMN: the row's figure in bench/before.txt (COLUMN 2: x86, 3: armel), or "".
before() {
  awk -v name="$1" -v column="$2" '!/^#/ && $1 == name { printf "%s M", $column; exit }' bench/before.txt
}
# The name of a case's row in bench/before.txt and bench/arm/count.sh's output.
row_name() { if [ "$1" = rules ]; then echo "rules-${2// /-}"; else echo "$2"; fi; }

line "what" "before" "measured" "budget" "target" "share" "result"
# row DESCRIPTION BEFORE FIGURE: one row of instructions per frame (FIGURE empty: n/a).
row() {
  local description=$1 before=$2 figure=$3
  if [ -z "$figure" ]; then
    line "$description" "$before" "n/a" "6.70 M" "1.50 M" "" "n/a"
    return
  fi
  local share result=pass
  share=$(awk -v n="$figure" -v b="$budget" 'BEGIN { printf "%.1f%%", 100 * n / b }')
  [ "$figure" -le "$target" ] || result=over
  line "$description" "$before" "$(fmt_instr "$figure")" "6.70 M" "1.50 M" "$share" "$result"
}

while IFS='|' read -r kind _ name _ _ description _; do
  was=$(before "$(row_name "$kind" "$name")" 2)
  case $kind in
    frame | call) row "$description" "$was" "$(callgrind_figure "$name")" ;;
    rules) row "$description" "$was" "$(rules_figure "${name% *}" "${name#* }")" ;;
  esac
done < <(bench_cases --in-tables)

peak_kb=$(sed -n 's/.*Maximum resident set size (kbytes): *\([0-9]*\).*/\1/p' "$work/memory")
# The peak-memory row of a table, from kilobytes (empty: not measured); with a second argument,
# the row of the ARM table, whose aarch64 column has no memory figure.
memory_row() {
  local kb=$1 result=n/a figure=n/a
  if [ -n "$kb" ]; then
    result=pass
    [ "$kb" -le "$memory_target_kb" ] || result=over
    figure=$(awk -v k="$kb" 'BEGIN { printf "%.1f MB", k / 1024 }')
  fi
  if [ -n "${2:-}" ]; then
    arm_line "peak memory: 2 min of demo (game_soak 3600)" "" "$figure" "n/a" "" "24 MB" "" "$result"
  else
    line "peak memory: 2 min of demo (game_soak 3600)" "" "$figure" "" "24 MB" "" "$result"
  fi
}
memory_row "$peak_kb"
echo
echo "Instructions per frame counted by valgrind's callgrind (SDL_Flip left out); before: the"
echo "figure before the frames were made cheaper for ARM (bench/before.txt); budget: the handheld's"
echo "6.7 M cycles per frame at 200 MHz; target: a quarter of it per screen."

[ "$arm" = 0 ] && exit 0

arm_build=${2:-build-arm}
aarch64_build=${3:-build-aarch64}
source tools/arm-build.sh
helixir_configure_arm "$arm_build" armel -DHELIXIR_BUILD_BENCH=ON
helixir_configure_arm "$aarch64_build" arm64 -DHELIXIR_BUILD_BENCH=ON
arm_targets=(frame_bench screens_bench graphics_bench rules_bench game_soak)
cmake --build "$arm_build" -j2 --target "${arm_targets[@]}" >/dev/null
cmake --build "$aarch64_build" -j2 --target "${arm_targets[@]}" >/dev/null
echo "Counting ARM instructions under qemu-arm and qemu-aarch64 (a few minutes)..." >&2
bench/arm/count.sh "$arm_build" >"$work/arm" || echo "bench/arm/count.sh failed for armel; its figures show as n/a" >&2
bench/arm/count.sh "$aarch64_build" >"$work/aarch64" ||
  echo "bench/arm/count.sh failed for aarch64; its figures show as n/a" >&2

# arm_figure NAME [FILE]: the count.sh figure of NAME, armel's unless FILE says otherwise.
arm_figure() { awk -v name="$1" '$1 == name && $2 ~ /^[0-9]+$/ { print $2; exit }' "${2:-$work/arm}"; }
arm_line() { printf '%-52s %9s %12s %12s %9s %9s %8s  %s\n' "$@"; }
arm_budget=6670000
arm_target=3300000
arm_aim=2000000
# arm_row DESCRIPTION BEFORE FIGURE AARCH64: one row of ARM instructions per frame, judged by the
# armel FIGURE against the handheld's budget (either empty: n/a).
arm_row() {
  local description=$1 before=$2 figure=$3 aarch64=n/a share result
  [ -z "$4" ] || aarch64=$(fmt_instr "$4")
  if [ -z "$figure" ]; then
    arm_line "$description" "$before" "n/a" "$aarch64" "6.67 M" "3.30 M" "" "n/a"
    return
  fi
  share=$(awk -v n="$figure" -v b="$arm_budget" 'BEGIN { printf "%.1f%%", 100 * n / b }')
  if [ "$figure" -gt "$arm_target" ]; then
    result=over
  elif [ "$figure" -gt "$arm_aim" ]; then
    result="pass, over the 2.0 M aim"
  else
    result=pass
  fi
  arm_line "$description" "$before" "$(fmt_instr "$figure")" "$aarch64" "6.67 M" "3.30 M" "$share" "$result"
}

echo
arm_line "on the handhelds' ARM" "before" "armel" "aarch64" "budget" "target" "share" "result"
while IFS='|' read -r kind _ name _ _ description _; do
  name=$(row_name "$kind" "$name")
  arm_row "$description" "$(before "$name" 3)" "$(arm_figure "$name")" "$(arm_figure "$name" "$work/aarch64")"
done < <(bench_cases --in-tables)
arm_kb=$(arm_figure memory-kb)
memory_row "$arm_kb" arm
echo
echo "ARM instructions per frame counted under qemu-arm by bench/arm/insn_count.c (main thread,"
echo "SDL_Flip left out, 320x240 window), our code built for the ARM920T; budget: the handheld's"
echo "6.67 M cycles per frame; target: half of it per screen, aim 2.0 M. Memory: the game's own"
echo "resident pages inside qemu, the largest of samples taken every 20 ms. aarch64: the same"
echo "under qemu-aarch64, the port's ARMv8-A build. The flip row is SDL_Flip alone at 1x,"
echo "sdl12-compat's upload through SDL2 (a 64-bit handheld's GPU then scales it to the screen)."
echo "Before: the armel figure before the frames were made cheaper for ARM (bench/before.txt)."
