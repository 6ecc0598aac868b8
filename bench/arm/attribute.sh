#!/usr/bin/env bash
# Where a screen's instructions go, function by function, on the handheld's ARM and on x86: for
# each case, the functions that run the most instructions per frame (or per call) under qemu-arm,
# each beside its figure under valgrind's callgrind on x86. The cases and the way they are counted
# are those of bench/cases.txt, bench/arm/count.sh and bench/callgrind.sh; the figures are a function's own
# instructions, without those of the functions it calls (those have their own lines).
#
# Usage: bench/arm/attribute.sh [-n TOP] [ARM_BUILD_DIR [X86_BUILD_DIR]] [CASE...]
#   ARM_BUILD_DIR  an ARM build made with tools/arm-handheld.cmake (default: build-arm)
#   X86_BUILD_DIR  the x86 build with benchmarks (default: build-tests; "-" leaves x86 out)
#   CASE           a frame or call case of bench/cases.txt, such as FrameGamePaused or NameEntryFrame
#                  (default: every one with a row in bench.sh's tables)
#   -n TOP         how many functions to print per case (default: 12)
#
# On ARM our plugin (bench/arm/insn_count.c, option blocks=) writes every counted block's file and
# offset; the symbol tables of the program and of the libraries (arm-linux-gnueabi-nm) name the
# function. Debian's libraries carry only their exported symbols: code outside every exported
# function shows as "(LIBRARY: internal)". Our own code keeps all its symbols; what the compiler
# inlined counts in the function it was inlined into, on both machines. On x86 a frame's figures
# include SDL_Flip's work (it shows in the "(all)" line and in functions without an ARM figure).
set -euo pipefail

top=12
if [ "${1:-}" = -n ]; then
  top=$2
  shift 2
fi
here=$(cd "$(dirname "$0")" && pwd)
arm_build=$(cd "${1:-$here/../../build-arm}" && pwd)
x86_build=${2:-$here/../../build-tests}
shift $(($# < 2 ? $# : 2))
cases=("$@")
source "$here/../cases.sh"
# By default every frame and call case of bench/cases.txt that has a row in bench.sh's tables.
[ ${#cases[@]} -gt 0 ] || mapfile -t cases < <(bench_cases --kind frame,call --in-tables | cut -d'|' -f3)

sysroot=$(sed -n 's/^HELIXIR_ARM_SYSROOT:PATH=//p' "$arm_build/CMakeCache.txt" 2>/dev/null || true)
if [ -z "$sysroot" ] || [ ! -d "$arm_build/bench" ]; then
  echo "$arm_build is not an ARM build with benchmarks (cmake -DCMAKE_TOOLCHAIN_FILE=tools/arm-handheld.cmake)" >&2
  exit 1
fi
if [ "$x86_build" != - ] && { [ ! -d "$x86_build/bench" ] || ! command -v valgrind >/dev/null; }; then
  echo "no x86 benchmarks in $x86_build or no valgrind: the x86 column shows n/a" >&2
  x86_build=-
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
plugin=$work/insn_count.so
cc -O2 -shared -fPIC -o "$plugin" "$here/insn_count.c"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy SDL12COMPAT_WINDOW_SCALING=1

# case_info NAME: prints "EXECUTABLE COUNT KIND": frame cases count between the markers over COUNT
# frames; the others are the difference of a run of COUNT iterations and a run of one.
case_info() {
  bench_cases --kind frame,call --counted arm --name "$1" | awk -F'|' '{ print $2, $5, $1; found = 1 } END { exit !found }'
}
filter() { echo "--benchmark_filter=^${1}(/iterations:[0-9]+)?\$"; }

# Symbols of every file the blocks ran in, as "FILE START SIZE NAME" lines (SIZE 0: unknown), and
# the files' loadable segments as "FILE @ OFFSET ADDRESS SIZE".
describe_files() {
  local file symbols
  while read -r file; do
    arm-linux-gnueabi-readelf -lW "$file" 2>/dev/null |
      awk -v f="$file" '$1 == "LOAD" { print f, "@", $2, $3, $5 }'
    # Stripped libraries have only their dynamic symbols; calls into libraries go through the
    # program's .plt, which has no symbol of its own.
    symbols=$(arm-linux-gnueabi-nm -S -C --defined-only "$file" 2>/dev/null || true)
    [ -n "$symbols" ] || symbols=$(arm-linux-gnueabi-nm -D -S -C --defined-only "$file" 2>/dev/null || true)
    arm-linux-gnueabi-readelf -SW "$file" 2>/dev/null |
      awk -v f="$file" '$2 == ".plt" { print f, $4, $6, "(.plt: calls into libraries)" }'
    echo "$symbols" |
      awk -v f="$file" '
        $2 ~ /^[0-9a-f]+$/ && $3 ~ /^[tTwWiI]$/ { name = $0; sub(/^[^ ]+ [^ ]+ [^ ]+ /, "", name); sized = $2 }
        $2 ~ /^[tTwWiI]$/ { name = $0; sub(/^[^ ]+ [^ ]+ /, "", name); sized = 0 }
        name != "" { sub(/@.*/, "", name); print f, $1, sized, name; name = "" }'
  done
}

# arm_profile EXECUTABLE COUNT WINDOW OUT NAME: "INSTRUCTIONS FUNCTION" lines of one run.
arm_profile() {
  local executable=$1 count=$2 window=$3 out=$4 name=$5
  HELIXIR_BENCH_ITERATIONS=$count qemu-arm -L "$sysroot" \
    -plugin "$plugin,${window}blocks=$work/blocks,out=$work/count" \
    "$arm_build/bench/$executable" "$(filter "$name")" >/dev/null 2>"$work/log" || {
    cat "$work/log" >&2
    return 1
  }
  awk '{ print $1 }' "$work/blocks" | sort -u | describe_files >"$work/symbols"
  # Symbols sorted per file by address; each block goes to the symbol at or below its address.
  sort -k1,1 -k2,2 "$work/symbols" | awk '
    function hex(s,   i, v) {
      v = 0; s = tolower(s); sub(/^0x/, "", s)
      for (i = 1; i <= length(s); ++i) v = v * 16 + index("0123456789abcdef", substr(s, i, 1)) - 1
      return v
    }
    FNR == NR && $2 == "@" { segments[$1] = segments[$1] " " hex($3) ":" hex($4) ":" hex($5); next }
    FNR == NR {
      n = ++count[$1]; address[$1, n] = hex($2); address[$1, n] -= address[$1, n] % 2; size[$1, n] = hex($3)
      name = $0; sub(/^[^ ]+ [^ ]+ [^ ]+ /, "", name); label[$1, n] = name; next
    }
    {
      file = $1; offset = hex($2); at = -1
      split(segments[file], list, " ")
      for (i in list) {
        split(list[i], s, ":")
        if (offset >= s[1] && offset < s[1] + s[3]) at = offset - s[1] + s[2]
      }
      library = file; sub(/.*\//, "", library)
      what = "(" library ": internal)"
      lo = 1; hi = count[file]
      while (at >= 0 && lo <= hi) {
        mid = int((lo + hi) / 2)
        if (address[file, mid] <= at) { found = mid; lo = mid + 1 } else hi = mid - 1
      }
      if (found > 0 && address[file, found] <= at &&
          (size[file, found] == 0 || at < address[file, found] + size[file, found]))
        what = label[file, found]
      total[what] += $3; found = 0
    }
    END { for (w in total) print total[w], w }' - "$work/blocks" >"$out"
}

# x86_profile EXECUTABLE COUNT KIND OUT NAME: "INSTRUCTIONS FUNCTION" lines of one callgrind run.
x86_profile() {
  local executable=$1 count=$2 kind=$3 out=$4 name=$5 toggle=()
  [ "$kind" = frame ] && toggle=(--collect-atstart=no --toggle-collect=helixirBenchFrame)
  HELIXIR_BENCH_ITERATIONS=$count valgrind --tool=callgrind --callgrind-out-file="$work/cg.out" "${toggle[@]}" \
    "$x86_build/bench/$executable" "$(filter "$name")" >/dev/null 2>"$work/log" || {
    cat "$work/log" >&2
    return 1
  }
  callgrind_annotate --auto=no --inclusive=no --threshold=100 "$work/cg.out" |
    awk '$1 ~ /^[0-9,]+$/ && NF >= 2 {
      n = $1; gsub(",", "", n); line = $0
      sub(/^ *[0-9,]+ +(\([^)]*\) +)?/, "", line); sub(/ \[[^]]*\]$/, "", line); sub(/^[^:]*:/, "", line)
      if (line ~ /PROGRAM TOTALS/) next
      if (line ~ /^0x[0-9a-f]+$/) line = "(unnamed)"
      # size_t is unsigned int on 32-bit ARM: the same function under the ARM name
      gsub(/unsigned long long/, "@@", line); gsub(/unsigned long/, "unsigned int", line); gsub(/@@/, "unsigned long long", line)
      total[line] += n
    }
    END { for (f in total) print total[f], f }' >"$out"
}

# per_frame A B COUNT KIND: per-frame figures from one profile (frame) or two (call: (A-B)/(COUNT-1)).
per_frame() {
  awk -v kind="$3" -v count="$4" '
    { n = $1; sub(/^[^ ]+ /, ""); if (FILENAME == ARGV[1]) a[$0] += n; else b[$0] += n }
    END {
      for (f in a) {
        v = kind == "frame" ? a[f] / count : (a[f] - b[f]) / (count - 1)
        if (v >= 0.5) printf "%d %s\n", v + 0.5, f
      }
    }' "$1" "$2"
}

for name in "${cases[@]}"; do
  read -r executable count kind < <(case_info "$name") || {
    echo "unknown case: $name" >&2
    exit 1
  }
  window=""
  [ "$kind" = frame ] && window=on=helixirCountOn,off=helixirCountOff,
  for empty in arm1 x861 x86; do : >"$work/$empty"; done
  arm_profile "$executable" "$count" "$window" "$work/armN" "$name"
  [ "$kind" = call ] && arm_profile "$executable" 1 "" "$work/arm1" "$name"
  per_frame "$work/armN" "$work/arm1" "$kind" "$count" >"$work/arm"
  if [ "$x86_build" != - ]; then
    x86_profile "$executable" "$count" "$kind" "$work/x86N" "$name"
    [ "$kind" = call ] && x86_profile "$executable" 1 "$kind" "$work/x861" "$name"
    per_frame "$work/x86N" "$work/x861" "$kind" "$count" >"$work/x86"
  fi
  echo "== $name: instructions per $( [ "$kind" = frame ] && echo frame || echo call)"
  awk -v top="$top" '
    FILENAME == ARGV[1] { n = $1; sub(/^[^ ]+ /, ""); x86[$0] = n; next }
    { n = $1; sub(/^[^ ]+ /, ""); arm[$0] = n; total += n }
    END {
      for (f in x86) x86total += x86[f]
      printf "%10s %10s %6s  %s\n", "ARM", "x86", "ratio", "function"
      printf "%10d %10s %6s  %s\n", total, x86total ? x86total : "n/a", x86total ? sprintf("%.2f", total / x86total) : "", "(all)"
      # the top functions on ARM, largest first
      for (i = 0; i < top; ++i) {
        best = ""
        for (f in arm) if (!(f in shown) && (best == "" || arm[f] > arm[best])) best = f
        if (best == "") break
        shown[best] = 1
        x = best in x86 ? x86[best] : ""
        printf "%10d %10s %6s  %s\n", arm[best], x == "" ? "-" : x, x ? sprintf("%.2f", arm[best] / x) : "", best
      }
    }' "$work/x86" "$work/arm"
  echo
done
