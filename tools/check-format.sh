#!/usr/bin/env bash
# Checks that our C and C++ sources follow .clang-format (run by test.sh).
# The tree is formatted with Debian 12's clang-format 14; other versions break some lines
# differently, so under another version the check reports itself skipped. The small tree in
# tests/layers/upward is left as it is: its test names the lines of its includes.
set -euo pipefail
cd "$(dirname "$0")/.."
version=$(clang-format --version | sed -n 's/.*clang-format version \([0-9]*\).*/\1/p')
if [ "$version" != 14 ]; then
  echo "format check skipped: clang-format $version, the tree is formatted with version 14"
  exit 0
fi
mapfile -t files < <(git ls-files '*.cpp' '*.h' '*.c' | grep -v '^tests/layers/upward/')
clang-format --dry-run --Werror "${files[@]}"
echo "format check: ${#files[@]} files follow .clang-format"
