#!/usr/bin/env bash
# What the game costs on the handhelds' ARM: the cases of bench/cases.txt with a qemu count,
# counted in ARM instructions under qemu-arm (armel) or qemu-aarch64 (arm64), and the peak memory
# of two minutes of demo. Prints one line per case: NAME FIGURE (instructions, or KB for the
# memory); rules cases are named rules-LAYOUT-CREATURES.
#
# Usage: bench/arm/count.sh [BUILD_DIR]
#   BUILD_DIR  an ARM build made with tools/arm-handheld.cmake, benchmarks and soaks built
#              (default: build-arm)
#
# How the figures are counted (bench/arm/insn_count.c, our qemu plugin; only the main thread is
# counted, so SDL's audio thread stays out as it does under callgrind):
#   frames   between helixirCountOn and helixirCountOff: the game's own update, handleInput and
#            draw inside helixirBenchFrame, with SDL_Flip switched out (bench/FrameSupport.cpp),
#            divided by the number of measured frames;
#   rules    the same window inside rulesFrame (bench/rules/RulesBench.cpp);
#   others   (calls, the flip) the whole run with COUNT iterations less the whole run with one,
#            over COUNT - 1, as callgrind.sh counts them: start-up and set-up drop out.
# The window is the handheld's 320x240 at 1x (SDL12COMPAT_WINDOW_SCALING=1). Our code in an armel
# build is compiled for the ARM920T (ARMv4T), the libraries are Debian's armel builds (ARMv5TE);
# in an arm64 build both are ARMv8-A.
#
# Memory (armel only): the demo (tests/soak/game_soak 3600 3600, two minutes of game time) runs
# with the guest's address space placed at a known base (qemu-arm -B); the resident size of the
# mappings inside that 4 GB window is the game's own memory, without qemu's. It is sampled every
# 20 ms and the largest sample is reported as the peak.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build-arm}" && pwd)
sysroot=$(sed -n 's/^HELIXIR_ARM_SYSROOT:PATH=//p' "$build/CMakeCache.txt" 2>/dev/null || true)
qemu=qemu-arm
grep -qsxF "HELIXIR_ARM_ARCH:STRING=arm64" "$build/CMakeCache.txt" && qemu=qemu-aarch64
if [ -z "$sysroot" ] || [ ! -d "$build/bench" ]; then
  echo "$build is not an ARM build with benchmarks (cmake -DCMAKE_TOOLCHAIN_FILE=tools/arm-handheld.cmake)" >&2
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
plugin=$work/insn_count.so
cc -O2 -shared -fPIC -o "$plugin" "$here/insn_count.c"

export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy SDL12COMPAT_WINDOW_SCALING=1

# qemu_count WINDOW PROGRAM ARGS...: instructions of the main thread, all of them (WINDOW empty)
# or those between the marker functions (WINDOW "on=...,off=...,").
qemu_count() {
  local window=$1
  shift
  rm -f "$work/count"
  "$qemu" -L "$sysroot" -plugin "$plugin,${window}out=$work/count" "$@" >/dev/null 2>"$work/log" || {
    cat "$work/log" >&2
    return 1
  }
  cat "$work/count"
}
markers=on=helixirCountOn,off=helixirCountOff,

# bench_filter NAME: Google Benchmark's filter for exactly that benchmark.
bench_filter() { echo "--benchmark_filter=^${1}(/iterations:[0-9]+)?\$"; }

# frame NAME COUNT: a frame benchmark's instructions per measured frame.
frame() {
  local name=$1 count=$2 total
  total=$(HELIXIR_BENCH_ITERATIONS=$count qemu_count "$markers" "$build/bench/frame_bench" "$(bench_filter "$name")")
  echo "$name $((total / count))"
}

# per_call EXECUTABLE NAME COUNT: (run with COUNT iterations - run with 1) / (COUNT - 1).
per_call() {
  local executable=$1 name=$2 count=$3 full base
  full=$(HELIXIR_BENCH_ITERATIONS=$count qemu_count "" "$build/bench/$executable" "$(bench_filter "$name")")
  base=$(HELIXIR_BENCH_ITERATIONS=1 qemu_count "" "$build/bench/$executable" "$(bench_filter "$name")")
  echo "$name $(((full - base) / (count - 1)))"
}

# rules LAYOUT CREATURES FRAMES: instructions per rules frame.
rules() {
  local frames=$3 total
  total=$(qemu_count "$markers" "$(find "$build/bench" -name rules_bench -type f | head -n 1)" "$2" "$1" "$frames")
  echo "rules-$1-$2 $((total / frames))"
}

# Resident KB of the guest's mappings in [base, base + 4 GB) of qemu's process PID.
guest_rss_kb() {
  # Addresses from 0x100000000 to 0x1ffffffff are the nine-digit ones that start with 1.
  awk '
    /^[0-9a-f]+-[0-9a-f]+ / { split($1, r, "-"); inside = length(r[1]) == 9 && substr(r[1], 1, 1) == "1" }
    /^Rss:/ && inside { kb += $2 }
    END { print kb + 0 }' "/proc/$1/smaps" 2>/dev/null || echo 0
}

memory() {
  local soak=$build/tests/soak/game_soak dir peak=0 kb pid
  dir=$(mktemp -d -p "$work")
  # The soak reads the shipped data through its own working directory; run it where it can write.
  (cd "$dir" && exec "$qemu" -L "$sysroot" -B 0x100000000 "$soak" 3600 3600 >/dev/null 2>"$work/memory.log") &
  pid=$!
  while kill -0 "$pid" 2>/dev/null; do
    kb=$(guest_rss_kb "$pid")
    [ "$kb" -gt "$peak" ] && peak=$kb
    sleep 0.02
  done
  if ! wait "$pid"; then
    cat "$work/memory.log" >&2
    return 1
  fi
  echo "memory-kb $peak"
}

source "$here/../cases.sh"
while IFS='|' read -r -u 3 kind executable name _ count _; do
  case $kind in
    frame) frame "$name" "$count" ;;
    call | flip) per_call "$executable" "$name" "$count" ;;
    rules) rules "${name% *}" "${name#* }" "$count" ;;
  esac
done 3< <(bench_cases --counted arm)
# The guest's memory lies in one 4 GB window only for a 32-bit guest.
if [ "$qemu" = qemu-arm ]; then
  memory
fi
