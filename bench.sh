#!/usr/bin/env bash
# What the game costs, against what the handheld has: one table of instructions per frame for
# every screen at its busiest, the rules step, the screen effects, and the peak memory of two
# minutes of demo play. Builds what it needs first (in build-tests/, configured if need be).
#
# Usage: ./bench.sh [BUILD_DIR [ARM_BUILD_DIR]]    (HELIXIR_BENCH_ARM=0: the x86 table only)
#
# The handheld runs at 200 MHz: 6.7 million cycles per frame at 30 frames per second. A screen
# should stay within a quarter of that, 1.5 million instructions per frame, leaving the rest to
# the mixer, the flip and the slower machine; a program had about 24 MB of memory there.
#
# Where the figures come from (all on SDL's dummy drivers):
#   screens  bench/callgrind.sh: the frame benchmarks, the game's own update, handleInput and
#            draw without SDL_Flip. Name entry and a credits page are picked up from whichever
#            benchmarks callgrind.sh measures under names containing "NameEntry" and "Credits"
#            (not the "Noise..." ones); "n/a" while there are none.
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
set -euo pipefail
cd "$(dirname "$0")"
source tools/packages.sh
helixir_ensure_packages "${HELIXIR_BUILD_PACKAGES[@]}" valgrind libbenchmark-dev
arm=${HELIXIR_BENCH_ARM:-1}
[ "$arm" = 0 ] || helixir_ensure_packages g++-arm-linux-gnueabi qemu-user mmdebstrap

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
bench/callgrind.sh "$build" '^Frame|^NoisePauseOverlay$|^NoiseFullScreen$|NameEntry|^[^N][A-Za-z]*Credits|^Credits' \
  >"$work/callgrind" || echo "bench/callgrind.sh failed; its figures show as n/a" >&2
bench/rules/run.sh "$build" >"$work/rules" 2>/dev/null || echo "bench/rules/run.sh failed" >&2
/usr/bin/time -v "$build/tests/soak/game_soak" 3600 3600 >/dev/null 2>"$work/memory" ||
  echo "game_soak failed; the memory shows as n/a" >&2

# The figure of the first callgrind.sh line whose benchmark name matches the pattern.
callgrind_figure() {
  awk -v pattern="$1" 'NR > 1 && $1 ~ pattern && $2 ~ /^[0-9]+$/ { print $2; exit }' "$work/callgrind"
}
rules_figure() {
  awk -v layout="$1" -v n="$2" '$1 == layout && $2 == n { print $3; exit }' "$work/rules"
}

budget=6700000
target=1500000
memory_target_kb=$((24 * 1024))
fmt_instr() { awk -v n="$1" 'BEGIN { printf "%.3f M", n / 1e6 }'; }
line() { printf '%-52s %12s %9s %9s %8s  %s\n' "$@"; }

line "what" "measured" "budget" "target" "share" "result"
# row DESCRIPTION FIGURE: one row of instructions per frame (FIGURE empty: n/a).
row() {
  local description=$1 figure=$2
  if [ -z "$figure" ]; then
    line "$description" "n/a" "6.70 M" "1.50 M" "" "n/a"
    return
  fi
  local share result=pass
  share=$(awk -v n="$figure" -v b="$budget" 'BEGIN { printf "%.1f%%", 100 * n / b }')
  [ "$figure" -le "$target" ] || result=over
  line "$description" "$(fmt_instr "$figure")" "6.70 M" "1.50 M" "$share" "$result"
}

row "title: main menu" "$(callgrind_figure '^FrameTitle$')"
row "game at its start" "$(callgrind_figure '^FrameGameStart$')"
row "crowded game: 12 creatures, both banners" "$(callgrind_figure '^FrameGameCrowded$')"
row "game with the pause menu open" "$(callgrind_figure '^FrameGamePaused$')"
row "name entry with seven emitters" "$(callgrind_figure 'NameEntry')"
row "credits page" "$(callgrind_figure '^([^N][A-Za-z]*Credits|Credits)')"
row "rules step: 12 creatures crowded, no contact" "$(rules_figure crowded 12)"
row "rules step: 12 creatures all touching" "$(rules_figure touching 12)"
row "effect: pause static 210x100" "$(callgrind_figure '^NoisePauseOverlay$')"
row "effect: credits static 320x240, step 2" "$(callgrind_figure '^NoiseFullScreen$')"
row "effect: framePattern border" "$(callgrind_figure '^FramePatternBorder$')"

peak_kb=$(sed -n 's/.*Maximum resident set size (kbytes): *\([0-9]*\).*/\1/p' "$work/memory")
# The peak-memory row of a table, from kilobytes (empty: not measured).
memory_row() {
  local kb=$1 result=n/a figure=n/a
  if [ -n "$kb" ]; then
    result=pass
    [ "$kb" -le "$memory_target_kb" ] || result=over
    figure=$(awk -v k="$kb" 'BEGIN { printf "%.1f MB", k / 1024 }')
  fi
  line "peak memory: 2 min of demo (game_soak 3600)" "$figure" "" "24 MB" "" "$result"
}
memory_row "$peak_kb"
echo
echo "Instructions per frame counted by valgrind's callgrind (SDL_Flip left out); budget: the"
echo "handheld's 6.7 M cycles per frame at 200 MHz; target: a quarter of it per screen."

[ "$arm" = 0 ] && exit 0

arm_build=${2:-build-arm}
arm_sysroot=$(tools/arm-sysroot.sh)
if ! grep -qsxF "HELIXIR_ARM_SYSROOT:PATH=$arm_sysroot" "$arm_build/CMakeCache.txt"; then
  # New, or configured against an earlier sysroot: configure afresh.
  rm -rf "$arm_build/CMakeCache.txt" "$arm_build/CMakeFiles"
  cmake -S . -B "$arm_build" -DCMAKE_TOOLCHAIN_FILE=tools/arm-handheld.cmake -DHELIXIR_ARM_SYSROOT="$arm_sysroot" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHELIXIR_WERROR=ON >/dev/null
fi
cmake --build "$arm_build" -j2 --target frame_bench screens_bench graphics_bench rules_bench game_soak >/dev/null
echo "Counting ARM instructions under qemu-arm (a few minutes)..." >&2
bench/arm/count.sh "$arm_build" >"$work/arm" || echo "bench/arm/count.sh failed; its figures show as n/a" >&2

arm_figure() { awk -v name="$1" '$1 == name && $2 ~ /^[0-9]+$/ { print $2; exit }' "$work/arm"; }
arm_budget=6670000
arm_target=3300000
arm_aim=2000000
# arm_row DESCRIPTION FIGURE: one row of ARM instructions per frame (FIGURE empty: n/a).
arm_row() {
  local description=$1 figure=$2 share result
  if [ -z "$figure" ]; then
    line "$description" "n/a" "6.67 M" "3.30 M" "" "n/a"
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
  line "$description" "$(fmt_instr "$figure")" "6.67 M" "3.30 M" "$share" "$result"
}

echo
line "on the handheld's ARM" "measured" "budget" "target" "share" "result"
arm_row "title: main menu" "$(arm_figure FrameTitle)"
arm_row "game at its start" "$(arm_figure FrameGameStart)"
arm_row "crowded game: 12 creatures, both banners" "$(arm_figure FrameGameCrowded)"
arm_row "game with the pause menu open" "$(arm_figure FrameGamePaused)"
arm_row "name entry with seven emitters" "$(arm_figure NameEntryFrame)"
arm_row "credits page" "$(arm_figure CreditsPageFrame)"
arm_row "rules step: 12 creatures crowded, no contact" "$(arm_figure rules-crowded-12)"
arm_row "rules step: 12 creatures all touching" "$(arm_figure rules-touching-12)"
arm_row "effect: pause static 210x100" "$(arm_figure NoisePauseOverlay)"
arm_row "effect: credits static 320x240, step 2" "$(arm_figure NoiseFullScreen)"
arm_row "effect: framePattern border" "$(arm_figure FramePatternBorder)"
arm_kb=$(arm_figure memory-kb)
memory_row "$arm_kb"
echo
echo "ARM instructions per frame counted under qemu-arm by bench/arm/insn_count.c (main thread,"
echo "SDL_Flip left out, 320x240 window), our code built for the ARM920T; budget: the handheld's"
echo "6.67 M cycles per frame; target: half of it per screen, aim 2.0 M. Memory: the game's own"
echo "resident pages inside qemu, the largest of samples taken every 20 ms."
