#!/usr/bin/env bash
# The Debian packages' build dependencies are the build packages of tools/packages.sh, the game's
# and the service's (less g++ and make, which every Debian build has), so none of the test
# packages; and the package's version is the project's.
set -u
root=$1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

source "$root/tools/packages.sh"
# Build-Depends as one name a line, without versions or alternatives' extras.
build_depends=$(sed -n '/^Build-Depends:/,/^[A-Z]/p' "$root/debian/control" | sed '$d' |
  sed 's/^Build-Depends://' | tr ',' '\n' | sed 's/(.*)//; s/^[[:space:]]*//; s/[[:space:]]*$//' |
  grep -v '^$' | grep -v '^debhelper-compat' | sort)
wanted=$(printf '%s\n' "${HELIXIR_BUILD_PACKAGES[@]}" "${HELIXIR_SERVER_BUILD_PACKAGES[@]}" |
  grep -vx 'g++\|make' | sort -u)
[ "$build_depends" = "$wanted" ] ||
  fail "debian/control builds with [$(echo $build_depends)], tools/packages.sh with [$(echo $wanted)]"
grep -q '^Build-Depends:.*debhelper-compat (= 13)' "$root/debian/control" || fail "not debhelper compat level 13"

version=$(sed -n 's/^project(Helixir VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
changelog=$(sed -n '1s/^helixir (\([^)]*\)).*/\1/p' "$root/debian/changelog")
[ "$changelog" = "$version" ] || fail "debian/changelog is at $changelog, the project at $version"

[ "$failures" = 0 ] && echo "debian/control and debian/changelog agree with tools/packages.sh and CMakeLists.txt"
exit "$failures"
