#!/usr/bin/env bash
# The credits compiler takes pages of up to 17 characters, the most that fit left of the static,
# and refuses a longer one, naming its line and length.
set -u
compiler=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

printf '%s\n' "Seventeen letters" "" "Team" >"$work/fits.txt"
if ! "$compiler" "$work/fits.txt" "$work/fits.crd" >"$work/out" 2>&1; then
  fail "pages of 17 characters refused: $(cat "$work/out")"
elif ! "$compiler" --check "$work/fits.txt" "$work/fits.crd" >/dev/null 2>&1; then
  fail "the compiled pages do not read back"
fi

printf '%s\n' "First page" "Eighteen letters!!" "Last" >"$work/long.txt"
if "$compiler" "$work/long.txt" "$work/long.crd" >"$work/out" 2>"$work/err"; then
  fail "a page of 18 characters accepted"
fi
if ! grep -qx "$work/long.txt:2: page of 18 characters, at most 17 fit left of the static" "$work/err"; then
  fail "the message does not name the line and length: $(cat "$work/err")"
fi
if [ -e "$work/long.crd" ]; then
  fail "a refused source still wrote a credits file"
fi

[ "$failures" -eq 0 ] && echo "credits compiler: page lengths checked"
exit "$failures"
