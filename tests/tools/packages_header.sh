#!/usr/bin/env bash
# tools/packages.sh's header names every script that sources it, and only those: a script moved
# or added without the header following fails here.
set -u
root=$1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The scripts of the tree that source it (build folders and node's packages left out).
sourcing=$(cd "$root" && grep -rlE --include='*.sh' '^[[:space:]]*(source|\.)[[:space:]].*packages\.sh' . \
  --exclude-dir='build*' --exclude-dir=node_modules --exclude-dir=.git |
  sed 's|^\./||' | grep -vx 'tools/packages.sh' | sort)
# The header: the comment lines at the top; a line names one script or two, in its first column
# ("web/bench.sh, tests/web/run.sh").
named=$(sed -n '/^[^#]/q; s/^#   //p' "$root/tools/packages.sh" |
  grep -oE '^([^ ,]+\.sh(, )?)+' | tr ',' '\n' | tr -d ' ' | grep -v '^$' | sort)

[ -n "$sourcing" ] || fail "no script sources tools/packages.sh: the search is broken"
missing=$(comm -23 <(echo "$sourcing") <(echo "$named"))
stale=$(comm -13 <(echo "$sourcing") <(echo "$named"))
[ -z "$missing" ] || fail "sources tools/packages.sh, but its header does not name it: ${missing//$'\n'/ }"
[ -z "$stale" ] || fail "named in tools/packages.sh's header, but does not source it: ${stale//$'\n'/ }"

[ "$failures" = 0 ] && echo "tools/packages.sh's header names the $(echo "$sourcing" | wc -l) scripts that source it"
exit "$failures"
