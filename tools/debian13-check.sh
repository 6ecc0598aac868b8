#!/usr/bin/env bash
# Builds the whole tree with warnings as errors and runs the in-process suite (ctest -LE e2e) in a
# Debian 13 (trixie) root: the next release's compiler, SDL libraries, FreeType and Python, which
# the README promises to work with.
#
# The root is a minimal Debian 13 system holding tools/packages.sh's HELIXIR_DEBIAN13_PACKAGES,
# made once per machine with mmdebstrap from the mirror apt uses here, and kept in
# ${XDG_CACHE_HOME:-$HOME/.cache}/helixir under a name carrying a hash of its recipe (the suite,
# the package list and the making commands below), so it is made again only when that changes.
# One maker at a time (flock); a second caller waits and then finds the finished root.
#
# Each run happens in a mount namespace of its own, so nothing is left mounted when it ends and
# two checkouts can run at once: the cached root is seen read-only, the working tree as it is
# now (committed or not) read-only at /helixir, the build folder build-debian13/ of the checkout
# writable at /build, and a compiler cache of the root's compiler at /ccache. The build and the
# tests run as the caller's user. Needs root (for mmdebstrap, the mounts and chroot), or sudo.
#
# Usage: tools/debian13-check.sh             makes the root if need be, then builds and tests
#        tools/debian13-check.sh --make-root makes the root only (test.sh starts it early)
# Environment: HELIXIR_JOBS  parallel jobs of the build and the tests (default: nproc)
#              HELIXIR_DEBIAN13_CACHE  where the root is kept
set -euo pipefail

suite=trixie
here=$(cd "$(dirname "$0")" && pwd)
checkout=$(cd "$here/.." && pwd)

# build_and_test JOBS: what runs in the root, with the tree at /helixir and the build at /build.
build_and_test() {
  echo "Debian $(cat /etc/debian_version), $(g++ --version | head -n 1)"
  cmake -S /helixir -B /build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHELIXIR_WERROR=ON \
    -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >/dev/null
  cmake --build /build -j"$1"
  # The browser layer is built and its program runs, but is not compared with this release's
  # sdl12-compat: 1.2.68 ignores the colour key of a surface with an alpha channel where Debian
  # 12's 1.2.60, which the layer follows and the build step compares with, honours it (the game's
  # own pictures have no alpha channel).
  # A test that hangs fails after five minutes.
  ctest --test-dir /build --output-on-failure -j"$1" -LE e2e --timeout 300 \
    -E '^web_sdl12_layer_matches_sdl12_compat$'
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy /build/tests/web/layer/web_sdl12_calls_layer >/dev/null 2>&1
  echo "web_sdl12_layer_matches_sdl12_compat: left out here, where sdl12-compat is" \
    "$(dpkg-query -W -f='${Version}' libsdl1.2debian); the layer's program ran"
}

# --inside ROOT SRC BUILD CCACHE UID GID JOBS: run by the script itself as root in a new mount
# namespace; sets up the root's view and runs the build and the tests in it.
if [ "${1:-}" = --inside ]; then
  root=$2 src=$3 build=$4 ccache_dir=$5 uid=$6 gid=$7 jobs=$8
  mount --bind "$root" "$root"
  mount -o remount,bind,ro "$root"
  mount -t proc proc "$root/proc"
  mount --rbind /dev "$root/dev"
  mount -t tmpfs -o mode=1777 tmpfs "$root/tmp"
  mount --bind "$src" "$root/helixir"
  mount -o remount,bind,ro "$root/helixir"
  mount --bind "$build" "$root/build"
  mount --bind "$ccache_dir" "$root/ccache"
  exec chroot --userspec="$uid:$gid" "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/tmp \
    TMPDIR=/tmp LANG=C.UTF-8 CCACHE_DIR=/ccache CCACHE_MAXSIZE=2G \
    bash -c "set -euo pipefail; $(declare -f build_and_test); build_and_test $jobs"
fi

cd "$checkout"
source tools/packages.sh
packages=("${HELIXIR_DEBIAN13_PACKAGES[@]}")

as_root=()
if [ "$(id -u)" != 0 ]; then
  command -v sudo >/dev/null 2>&1 || {
    echo "debian13-check.sh: needs root or sudo (mmdebstrap, mounts, chroot);" \
      "HELIXIR_TEST_DEBIAN13=0 ./test.sh leaves this step out" >&2
    exit 1
  }
  as_root=(sudo)
fi

# The Debian mirror apt uses here (its main archive of this machine's release), else Debian's own.
# shellcheck disable=SC2016 # apt expands the fields
mirror=$(apt-get indextargets --format '$(REPO_URI) $(CODENAME) $(COMPONENT) $(IDENTIFIER)' 2>/dev/null |
  awk -v suite="$(. /etc/os-release && echo "${VERSION_CODENAME:-}")" \
    '$2 == suite && $3 == "main" && $4 == "Packages" { print $1; exit }')
mirror=${mirror:-http://deb.debian.org/debian/}

# make_root DIR: the root, made by mmdebstrap (as root: its maintainer scripts run in it), with the
# folders the runs mount onto.
make_root() {
  "${as_root[@]}" mmdebstrap --quiet --variant=apt --aptopt='Acquire::Retries "3"' \
    --include="$(IFS=,; echo "${packages[*]}")" \
    "$suite" "$1" "deb ${mirror} $suite main" "deb ${mirror} $suite-updates main"
  "${as_root[@]}" mkdir -p "$1/helixir" "$1/build" "$1/ccache"
}

cache=${HELIXIR_DEBIAN13_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/helixir}
name=debian13
key=$({ printf '%s\n' "$suite" "${packages[@]}"; declare -f make_root; } | sha256sum | cut -c1-16)
root=$cache/$name-$key

if [ ! -f "$root/.complete" ]; then
  mkdir -p "$cache"
  exec 9>"$cache/$name.lock"
  flock 9
  if [ ! -f "$root/.complete" ]; then
    echo "Making the Debian 13 root in $root (once, a few minutes)..." >&2
    started=$SECONDS
    "${as_root[@]}" rm -rf "$root" "$root.partial"
    make_root "$root.partial"
    "${as_root[@]}" mv "$root.partial" "$root"
    "${as_root[@]}" touch "$root/.complete"
    # Roots of earlier recipes are no longer used.
    for old in "$cache/$name"-*; do
      [ -d "$old" ] && [ "$old" != "$root" ] && "${as_root[@]}" rm -rf "$old"
    done
    echo "Made the Debian 13 root in $((SECONDS - started)) s" >&2
  fi
  exec 9>&-
fi
[ "${1:-}" = --make-root ] && exit 0

# The build folder starts afresh when the root changed; the compiler cache is the root's own.
build=$checkout/build-debian13
ccache_dir=$cache/ccache-$name
if [ "$(cat "$build/.root" 2>/dev/null)" != "$key" ]; then
  rm -rf "$build"
fi
mkdir -p "$build" "$ccache_dir"
echo "$key" >"$build/.root"
"${as_root[@]}" unshare --mount --propagation private "$here/debian13-check.sh" --inside \
  "$root" "$checkout" "$build" "$ccache_dir" "$(id -u)" "$(id -g)" "${HELIXIR_JOBS:-$(nproc)}"
