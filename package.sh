#!/usr/bin/env bash
# Builds the Debian package helixir_<version>_<arch>.deb: the game, its data, the desktop entry,
# the icon, the AppStream description and the manual page, installed under /usr (the command
# in /usr/games).
#   ./package.sh [--build-dir DIR] [--out DIR] [--check]
#   ./package.sh --port [--build-dir DIR] [--out DIR]
# Without --build-dir the game is built in build-package/ (with Debian's hardening flags, no
# tests); --out says where the .deb goes (default: here). --check also validates the AppStream
# file and runs lintian on the package, and fails on any error they report.
# Install the result with:  sudo apt install ./helixir_<version>_<arch>.deb
# With --port it makes helixir-port-aarch64.zip for 64-bit ARM handhelds instead
# (tools/port/make-port.sh; there --build-dir names an arm64 build).
set -euo pipefail
cd "$(dirname "$0")"
[ "${1:-}" = --port ] && exec tools/port/make-port.sh "${@:2}"
root=$PWD
build=""
out=$root
check=0
while [ $# -gt 0 ]; do
  case $1 in
    --build-dir) build=$(realpath "$2"); shift 2 ;;
    --out) out=$(realpath "$2"); shift 2 ;;
    --check) check=1; shift ;;
    *) echo "usage: $0 [--build-dir DIR] [--out DIR] [--check]" >&2; exit 2 ;;
  esac
done

source tools/packages.sh
helixir_ensure_packages "${HELIXIR_BUILD_PACKAGES[@]}" "${HELIXIR_PACKAGE_PACKAGES[@]}"
[ "$check" = 1 ] && helixir_ensure_packages "${HELIXIR_PACKAGE_CHECK_PACKAGES[@]}"

version=$(sed -n 's/^project(Helixir VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
arch=$(dpkg --print-architecture)
[ -n "$version" ] || { echo "package.sh: no version in CMakeLists.txt" >&2; exit 1; }
grep -q "<release version=\"$version\"" dist/helixir.metainfo.xml ||
  { echo "package.sh: dist/helixir.metainfo.xml has no release $version" >&2; exit 1; }

if [ -z "$build" ]; then
  build=$root/build-package
  # Debian's usual compiler and linker flags (hardening); the game's own warnings come on top.
  CFLAGS=$(dpkg-buildflags --get CFLAGS) CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
    LDFLAGS=$(dpkg-buildflags --get LDFLAGS) \
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_PREFIX=/usr \
    -DHELIXIR_BUILD_TESTS=OFF -DHELIXIR_BUILD_BENCH=OFF >/dev/null
  cmake --build "$build" --target helixir -j"$(nproc)" >/dev/null
fi

umask 022
work=$(mktemp -d "${TMPDIR:-/tmp}/helixir-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
stage=$work/helixir
DESTDIR=$stage cmake --install "$build" --prefix /usr --strip >/dev/null
gzip -9n "$stage/usr/share/man/man6/helixir.6"
# Debian keeps the commands of games in /usr/games (on every user's PATH). The launcher finds
# the game relative to its own folder, which is as deep as bin/.
mkdir -p "$stage/usr/games"
mv "$stage/usr/bin/helixir" "$stage/usr/games/helixir"
rmdir "$stage/usr/bin"

doc=$stage/usr/share/doc/helixir
mkdir -p "$doc"
cat >"$doc/copyright" <<'EOF'
Helixir: the game, its code, pictures, sounds and music.
Copyright 2026 Helixir Team
The pictures, sounds and music are made from code by the game's generator (tools/assets).

The fonts in /usr/share/helixir/font are unchanged copies of free fonts packaged by Debian:
 DejaVu fonts (bip.ttf, Tessel.ttf, cube.ttf), from fonts-dejavu-core and fonts-dejavu-extra;
 Terminus (AlphaMaleModern.ttf), from fonts-terminus.
Their copyright notices and licences are shipped beside them:
 /usr/share/helixir/font/LICENSE-DejaVu.txt
 /usr/share/helixir/font/LICENSE-Terminus.txt
EOF
date=$(git log -1 --format=%aD 2>/dev/null || date -R)
printf 'helixir (%s) unstable; urgency=medium\n\n  * Package built from the game'"'"'s sources (%s).\n\n -- Helixir Team <team@helixir.invalid>  %s\n' \
  "$version" "$(git log -1 --format=%h 2>/dev/null || echo 'no git')" "$date" | gzip -9n >"$doc/changelog.gz"

# The libraries the game links with, as package dependencies.
mkdir -p "$work/shlibs/debian"
printf 'Source: helixir\n\nPackage: helixir\nArchitecture: any\n' >"$work/shlibs/debian/control"
depends=$(cd "$work/shlibs" && dpkg-shlibdeps -O "$stage/usr/libexec/helixir/helixir" 2>/dev/null |
  sed -n 's/^shlibs:Depends=//p')
[ -n "$depends" ] || { echo "package.sh: dpkg-shlibdeps found no dependencies" >&2; exit 1; }

mkdir -p "$stage/DEBIAN"
cat >"$stage/DEBIAN/control" <<EOF
Package: helixir
Version: $version
Architecture: $arch
Maintainer: Helixir Team <team@helixir.invalid>
Installed-Size: $(du -sk --exclude=DEBIAN "$stage" | cut -f1)
Depends: $depends
Section: games
Priority: optional
Description: arcade game of creatures made of coloured segments
 Creatures made of coloured segments swim over a sea that wraps at the
 screen edges: Strength, Speed and Poison. They eat, bite segments off each
 other, grow, divide when they get long, mutate and catch the plague. You
 steer one of them and score for what it eats; a good score goes into the
 table of ten.
 .
 Plays with a keyboard or a gamepad, in a window or full screen.
EOF
(cd "$stage" && find usr -type f | LC_ALL=C sort | xargs md5sum) >"$stage/DEBIAN/md5sums"

mkdir -p "$out"
deb=$out/helixir_${version}_${arch}.deb
dpkg-deb --root-owner-group -Zxz --build "$stage" "$deb" >/dev/null
echo "package.sh: built $deb"

if [ "$check" = 1 ]; then
  # Errors fail. Warnings are printed: newer AppStream warns that no homepage is named, and the
  # game has none yet.
  validation=$(appstreamcli validate --no-net "$stage/usr/share/metainfo/org.helixir.Helixir.metainfo.xml" 2>&1) || true
  echo "$validation"
  if grep -q '^E: ' <<<"$validation" || ! grep -q 'Validation \(was successful\|failed\)' <<<"$validation"; then
    echo "package.sh: the AppStream file has errors" >&2
    exit 1
  fi
  # Errors fail; warnings and notes are printed for the record.
  lintian --fail-on error --tag-display-limit 0 "$deb"
  echo "package.sh: AppStream file valid, lintian reports no errors"
fi
