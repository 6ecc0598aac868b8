# shellcheck shell=bash
# The one reader of bench/cases.txt, sourced by bench.sh, bench/callgrind.sh, bench/arm/count.sh
# and bench/arm/attribute.sh.
#
# bench_cases [--kind KIND[,KIND...]] [--counted x86|arm] [--in-tables] [--name NAME]
#   prints the cases in the file's order, one a line, the fields separated by '|':
#     KIND|EXECUTABLE|NAME|X86_COUNT|ARM_COUNT|ROW|WHAT
#   The counts are the iterations under callgrind and under qemu ("-" where that tool does not
#   count the case); ROW is the case's row in bench.sh's tables (empty: none). The options keep
#   only the cases of those kinds, those counted under callgrind (x86) or qemu (arm), those with
#   a row, or the case of that name. A line without its six fields is named on standard error
#   and the reading fails.
bench_cases_file=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/cases.txt
bench_cases() {
  local kinds="" counted="" in_tables=0 name=""
  while [ $# -gt 0 ]; do
    case $1 in
      --kind) kinds=$2; shift 2 ;;
      --counted) counted=$2; shift 2 ;;
      --in-tables) in_tables=1; shift ;;
      --name) name=$2; shift 2 ;;
      *) echo "bench_cases: unknown option $1" >&2; return 2 ;;
    esac
  done
  awk -F'|' -v kinds=",$kinds," -v counted="$counted" -v in_tables="$in_tables" -v name="$name" '
    /^#/ || /^[[:space:]]*$/ { next }
    NF != 6 || split($4, count, " ") != 2 {
      printf "%s:%d: not KIND|EXECUTABLE|NAME|COUNTS|ROW|WHAT\n", FILENAME, FNR > "/dev/stderr"
      failed = 1
      exit 1
    }
    kinds != ",," && index(kinds, "," $1 ",") == 0 { next }
    counted == "x86" && count[1] == "-" { next }
    counted == "arm" && count[2] == "-" { next }
    in_tables && $5 == "" { next }
    name != "" && $3 != name { next }
    { print $1 "|" $2 "|" $3 "|" count[1] "|" count[2] "|" $5 "|" $6 }
    END { exit failed }' "$bench_cases_file"
}
