#!/usr/bin/env bash
# Builds the Debian packages the Debian way: dpkg-buildpackage with the debian/ folder (debhelper,
# CMake, Debian's hardening flags), on a copy of the sources so that nothing is written outside
# this folder. They are the game, helixir_<version>_<arch>.deb, and the world table's service,
# helixir-server_<version>_<arch>.deb.
#   ./package.sh [--out DIR] [--check]
#   ./package.sh --port [--build-dir DIR] [--out DIR]
#   ./package.sh --web [--build-dir DIR] [--out DIR]
# With --port it makes helixir-port-aarch64.zip for 64-bit ARM handhelds instead
# (tools/port/make-port.sh; there --build-dir names an arm64 build).
# With --web it makes helixir-web.zip, the game for the browser: a page for any static web host
# (web/make-web.sh; there --build-dir names the browser build, build-web by default).
# --out says where the .debs go (default: here). --check also validates the AppStream file and
# runs lintian on both packages, and fails on any error they report (and on lintian's warnings on
# Debian 12).
# Install the game with:  sudo apt install ./helixir_<version>_<arch>.deb
# and the service with:   sudo apt install ./helixir-server_<version>_<arch>.deb
set -euo pipefail
cd "$(dirname "$0")"
root=$PWD

[ "${1:-}" = --port ] && exec tools/port/make-port.sh "${@:2}"
if [ "${1:-}" = --web ]; then
  web/make-web.sh "${@:2}" >/dev/null
  exit
fi

out=$root
check=0
while [ $# -gt 0 ]; do
  case $1 in
    --out) mkdir -p "$2"; out=$(realpath "$2"); shift 2 ;;
    --check) check=1; shift ;;
    *) echo "usage: $0 [--out DIR] [--check] | --port [--build-dir DIR] [--out DIR] | --web [--build-dir DIR] [--out DIR]" >&2; exit 2 ;;
  esac
done

source tools/packages.sh
helixir_ensure_packages "${HELIXIR_BUILD_PACKAGES[@]}" "${HELIXIR_SERVER_BUILD_PACKAGES[@]}" \
  "${HELIXIR_PACKAGE_PACKAGES[@]}"
[ "$check" = 1 ] && helixir_ensure_packages "${HELIXIR_PACKAGE_CHECK_PACKAGES[@]}"

# One version everywhere: the project's, the package's and the AppStream release's.
version=$(sed -n 's/^project(Helixir VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "package.sh: no version in CMakeLists.txt" >&2; exit 1; }
[ "$(dpkg-parsechangelog -S Version)" = "$version" ] ||
  { echo "package.sh: debian/changelog is not at version $version" >&2; exit 1; }
grep -q "<release version=\"$version\"" dist/helixir.metainfo.xml ||
  { echo "package.sh: dist/helixir.metainfo.xml has no release $version" >&2; exit 1; }

# dpkg-buildpackage writes its results beside the source folder, so it works on a copy in a
# scratch folder: the files of the checkout (tracked and new, as they are now), or of this
# folder without its builds.
umask 022
work=$(mktemp -d "${TMPDIR:-/tmp}/helixir-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
src=$work/helixir-$version
mkdir "$src"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' f; do [ -e "$f" ] || [ -L "$f" ] && printf '%s\0' "$f"; done |
    tar --null -T - -cf - | tar -xf - -C "$src"
else
  tar --exclude='./build' --exclude='./build-*' --exclude='./*.deb' -cf - . | tar -xf - -C "$src"
fi

jobs=$(nproc)
(cd "$src" && DEB_BUILD_OPTIONS="parallel=$jobs ${DEB_BUILD_OPTIONS:-}" dpkg-buildpackage -us -uc -b) \
  >"$work/build.log" 2>&1 || { cat "$work/build.log" >&2; echo "package.sh: dpkg-buildpackage failed" >&2; exit 1; }

arch=$(dpkg --print-architecture)
deb=$out/helixir_${version}_${arch}.deb
server_deb=$out/helixir-server_${version}_${arch}.deb
cp "$work/helixir_${version}_${arch}.deb" "$deb"
cp "$work/helixir-server_${version}_${arch}.deb" "$server_deb"
echo "package.sh: built $deb and $server_deb"

if [ "$check" = 1 ]; then
  # Errors fail. Warnings are printed: newer AppStream warns that no homepage is named, and the
  # game has none yet.
  dpkg-deb -x "$deb" "$work/root"
  validation=$(appstreamcli validate --no-net "$work/root/usr/share/metainfo/org.helixir.Helixir.metainfo.xml" 2>&1) || true
  echo "$validation"
  if grep -q '^E: ' <<<"$validation" || ! grep -q 'Validation \(was successful\|failed\)' <<<"$validation"; then
    echo "package.sh: the AppStream file has errors" >&2
    exit 1
  fi
  # Errors fail, and on Debian 12 warnings too; other releases' lintian knows other tags, so there
  # its warnings and notes are printed for the record.
  fail_on=error
  [ "$(. /etc/os-release && echo "${VERSION_ID:-}")" = 12 ] && fail_on=error,warning
  lintian --fail-on "$fail_on" --tag-display-limit 0 "$deb" "$server_deb"
  echo "package.sh: AppStream file valid, lintian reports no ${fail_on/,/ or }s"
fi
