#!/usr/bin/env bash
# Builds the fuzz targets (the data files, the replay reader, the world table's submission
# parser) with clang in build-fuzz/ and runs
# each for a bounded time.
#   fuzz/run.sh [seconds] [more libFuzzer options, e.g. -runs=10000000]
# Seeds come from the shipped data files and a recorded game (fuzz/seeds/); new inputs collect in
# build-fuzz/corpus, build-fuzz/replay-corpus and build-fuzz/submission-corpus.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-20}
shift || true
build=${HELIXIR_FUZZ_BUILD:-$root/build-fuzz}

if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz/run.sh: clang++ is missing (Debian: apt-get install clang libclang-rt-dev)" >&2
  exit 1
fi

cmake -S "$root/fuzz" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j2

mkdir -p "$build/corpus" "$build/seeds"
cp "$root/data/scores.txt" "$root/data/credits.crd" "$build/seeds/"

# The target writes each input to a file; keep those in a directory removed afterwards.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/helixir-fuzz.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# 4096 bytes leave room for lines past the 999-byte buffer.
HELIXIR_FUZZ_TMPDIR=$scratch "$build/fuzz_data_files" -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 "$@" \
  "$build/corpus" "$build/seeds"

mkdir -p "$build/replay-corpus"
"$build/fuzz_replay" -max_total_time="$seconds" -max_len=8192 -print_final_stats=1 "$@" \
  "$build/replay-corpus" "$root/fuzz/seeds"

mkdir -p "$build/submission-corpus"
"$build/fuzz_submission" -max_total_time="$seconds" -max_len=8192 -print_final_stats=1 "$@" \
  "$build/submission-corpus" "$root/fuzz/seeds"
