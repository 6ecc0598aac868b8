#!/usr/bin/env bash
# Instructions per call of the frame-cost benchmarks, counted by valgrind's callgrind: exact,
# repeatable figures, independent of the machine's load (unlike the wall-clock times that the
# benchmark executables print when run directly).
#
# Usage: bench/callgrind.sh [BUILD_DIR] [NAME_REGEX]
#   BUILD_DIR   the CMake build folder holding bench/ (default: build-tests)
#   NAME_REGEX  only the measurements whose benchmark name matches (default: all)
#
# The cases are those of bench/cases.txt with a callgrind count: to add a measurement, add a line
# there (and the benchmark to a *_bench executable).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build-tests}
only=${2:-.}
bench_dir=$build/bench

if ! command -v valgrind >/dev/null 2>&1; then
  echo "valgrind is not installed (Debian: apt-get install valgrind)" >&2
  exit 1
fi
if [ ! -d "$bench_dir" ]; then
  echo "no benchmarks in $bench_dir: configure and build with libbenchmark-dev installed" >&2
  exit 1
fi

export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# callgrind_total BINARY NAME COUNT: total instructions of one run of the benchmark NAME with
# exactly COUNT iterations (start-up and set-up included).
callgrind_total() {
  local binary=$1 name=$2 count=$3 out=$work/callgrind.out
  rm -f "$out"
  HELIXIR_BENCH_ITERATIONS=$count valgrind --tool=callgrind --callgrind-out-file="$out" \
    "$binary" --benchmark_filter="^${name}(/iterations:[0-9]+)?\$" >/dev/null 2>"$work/valgrind.log" || {
    cat "$work/valgrind.log" >&2
    return 1
  }
  awk '/^(summary|totals):/ { print $2; exit }' "$out"
}

# instructions_per_call BINARY NAME COUNT: (total with COUNT iterations - total with 1) / (COUNT - 1),
# so that SDL's start-up, the benchmark's set-up and first-call work (conversions, font loading)
# drop out and what is left is the cost of one call.
instructions_per_call() {
  local binary=$1 name=$2 count=$3 matches full base
  matches=$("$binary" --benchmark_list_tests=true | grep -cE "^${name}(/iterations:[0-9]+)?\$" || true)
  if [ "$matches" != 1 ]; then
    echo "benchmark '$name' matches $matches benchmarks in $binary" >&2
    return 1
  fi
  full=$(callgrind_total "$binary" "$name" "$count")
  base=$(callgrind_total "$binary" "$name" 1)
  echo $(( (full - base) / (count - 1) ))
}

# measure EXECUTABLE NAME COUNT DESCRIPTION: prints one line of the table.
measure() {
  local executable=$1 name=$2 count=$3 description=$4 figure
  [[ $name =~ $only ]] || return 0
  figure=$(instructions_per_call "$bench_dir/$executable" "$name" "$count")
  printf '%-26s %12s  %s\n' "$name" "$figure" "$description"
}

source "$here/cases.sh"

printf '%-26s %12s  %s\n' "benchmark" "instr/call" "what"
while IFS='|' read -r -u 3 _ executable name count _ _ description; do
  measure "$executable" "$name" "$count" "$description"
done 3< <(bench_cases --kind call --counted x86)

# Frame benchmarks count one whole frame of a screen: the game's own update, handleInput and
# draw, without SDL_Flip (on the handheld the flip is the hardware's page flip; here it is
# sdl12-compat converting and uploading the frame, some 11 million instructions that say nothing
# about the game). Each iteration of such a benchmark runs its frame through helixirBenchFrame
# (bench/FrameSupport.h) and does everything else outside it. Collection is switched on only
# inside that function (--collect-atstart=no --toggle-collect), which also leaves out the
# start-up, the set-up and the mixer's audio thread (callgrind switches collection per thread).
# SDL_Flip's inclusive cost, as callgrind_annotate adds it up over every call, is then
# subtracted. (A second --toggle-collect=SDL_Flip would be neater but is not reliable: SDL_Flip
# leaves through tail calls, and the toggles on entry and exit then fall out of step.)
#
# measure_frame EXECUTABLE NAME COUNT DESCRIPTION: prints one line of the table ("failed" when
# the benchmark could not be counted; the other lines are still measured).
frame_instructions() {
  local binary=$1 name=$2 count=$3 out=$work/callgrind.frame total flip
  rm -f "$out"
  HELIXIR_BENCH_ITERATIONS=$count valgrind --tool=callgrind --callgrind-out-file="$out" \
    --collect-atstart=no --toggle-collect=helixirBenchFrame \
    "$binary" --benchmark_filter="^${name}(/iterations:[0-9]+)?\$" >/dev/null 2>"$work/valgrind.log" || {
    cat "$work/valgrind.log" >&2
    return 1
  }
  total=$(awk '/^(summary|totals):/ { print $2; exit }' "$out")
  flip=$(callgrind_annotate --auto=no --inclusive=yes --threshold=100 "$out" |
    awk '/:SDL_Flip \[/ { gsub(",", "", $1); print $1; exit }')
  if [ -z "$total" ] || [ "$total" = 0 ]; then
    echo "benchmark '$name' ran no frame through helixirBenchFrame" >&2
    return 1
  fi
  echo $(( (total - ${flip:-0}) / count ))
}

measure_frame() {
  local executable=$1 name=$2 count=$3 description=$4 figure
  [[ $name =~ $only ]] || return 0
  figure=$(frame_instructions "$bench_dir/$executable" "$name" "$count") || figure=failed
  printf '%-26s %12s  %s\n' "$name" "$figure" "$description"
}

while IFS='|' read -r -u 3 _ executable name count _ _ description; do
  measure_frame "$executable" "$name" "$count" "$description"
done 3< <(bench_cases --kind frame --counted x86)
