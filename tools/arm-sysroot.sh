#!/usr/bin/env bash
# Makes a Debian root for an ARM architecture, once, and prints its path.
#   sysroot  what a cross build links against: Debian's own packages of SDL 1.2 with its image,
#            font and mixer libraries, the C++ library of the cross compiler, GoogleTest and
#            Google Benchmark;
#   device   what a handheld's firmware offers a port: the C library and SDL2 with what SDL2's
#            package brings along (its sound and display libraries), nothing more;
#   gpu      a device root with Mesa's GPU drivers as well (DRI, GBM and EGL), as a firmware
#            whose graphics driver is Mesa's has them.
# mmdebstrap only extracts the packages into a folder outside the source tree; nothing in it is
# run. The folder's name carries a hash of everything that decides its contents (architecture,
# suite, package list), so it is made again only when that changes, and every clone and build
# folder on the machine shares it.
#
# Usage: tools/arm-sysroot.sh [ARCH [KIND [SUITE]]]   prints the root's path, making it first if need be
#   ARCH   armel (the old console's 32-bit ARM, the default) or arm64 (today's 64-bit handhelds)
#   KIND   sysroot (the default), device or gpu
#   SUITE  the Debian release of a device root (default: this machine's): trixie stands in for a
#          firmware with a newer C library and SDL2 than ours. A sysroot is always this machine's.
# Environment: HELIXIR_ARM_SYSROOT_CACHE  where the roots are kept
#              (default ${XDG_CACHE_HOME:-$HOME/.cache}/helixir)
set -euo pipefail

usage="usage: $0 [armel|arm64 [sysroot|device|gpu [SUITE]]]"
arch=${1:-armel}
kind=${2:-sysroot}
case $arch in
  armel) triplet=arm-linux-gnueabi ;;
  arm64) triplet=aarch64-linux-gnu ;;
  *) echo "$usage" >&2; exit 2 ;;
esac

# The suite of the machine we build on, so that the target's libraries match the host's headers
# and tools; the C++ library of the version the cross compiler is.
host_suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
suite=${3:-$host_suite}
case $suite in
  *[!a-z]* | "") echo "$usage" >&2; exit 2 ;;
esac
[ "$suite" = "$host_suite" ] || [ "$kind" != sysroot ] ||
  { echo "arm-sysroot.sh: a sysroot is made for this machine's suite ($host_suite) only" >&2; exit 2; }
case $kind in
  sysroot)
    gcc_major=$("$triplet-g++" -dumpversion | cut -d. -f1)
    # libudev1 as every system running SDL2 has it: without it SDL2 tries to load it again on
    # every poll of the input devices, some 50,000 instructions a frame that no player pays.
    packages=(
      libsdl1.2-compat-dev libsdl-image1.2-dev libsdl-ttf2.0-dev libsdl-mixer1.2-dev
      "libstdc++-${gcc_major}-dev" libgtest-dev libbenchmark-dev libudev1
    )
    ;;
  device) packages=(libsdl2-2.0-0) ;;
  gpu) packages=(libsdl2-2.0-0 libgl1-mesa-dri libegl-mesa0 libegl1 libgbm1) ;;
  *) echo "$usage" >&2; exit 2 ;;
esac

cache=${HELIXIR_ARM_SYSROOT_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/helixir}
# A device root of another suite is kept beside this machine's, under a name of its own.
name=$arch-$kind
[ "$suite" = "$host_suite" ] || name=$name-$suite
if [ "$kind" = sysroot ]; then
  key=$(printf '%s\n' "$arch" "$suite" "${packages[@]}" | sha256sum | cut -c1-16)
else
  key=$(printf '%s\n' "$arch" "$kind" "$suite" "${packages[@]}" | sha256sum | cut -c1-16)
fi
root=$cache/$name-$key

if [ ! -f "$root/.complete" ]; then
  mkdir -p "$cache"
  # One maker at a time; a second caller waits and then finds the finished root.
  exec 9>"$cache/$name.lock"
  flock 9
  if [ ! -f "$root/.complete" ]; then
    echo "Making the $arch $kind for $suite in $root (once, about a minute)..." >&2
    rm -rf "$root" "$root.partial"
    # Only packages are unpacked, nothing runs: as root mmdebstrap's own choice of mode works;
    # a user without root needs its chrootless mode.
    mode=()
    [ "$(id -u)" = 0 ] || mode=(--mode=chrootless)
    mmdebstrap --quiet "${mode[@]}" --variant=extract --arch="$arch" \
      --include="$(IFS=,; echo "${packages[*]}")" "$suite" "$root.partial" >&2
    # Debian 13 and later ship their files under /usr only and rely on the links /lib -> usr/lib
    # (and bin, sbin) that every installed system of theirs has, the loader's path among them:
    # a root whose packages left /lib empty gets those links.
    if [ ! -e "$root.partial/lib" ]; then
      for dir in bin sbin lib lib64; do
        if [ -d "$root.partial/usr/$dir" ] && [ ! -e "$root.partial/$dir" ]; then
          ln -s "usr/$dir" "$root.partial/$dir"
        fi
      done
    fi
    mv "$root.partial" "$root"
    touch "$root/.complete"
    # Roots of earlier package lists are no longer used (only this name's: another suite's
    # root, NAME-SUITE-KEY, is kept).
    for old in "$cache/$name"-*; do
      [[ ${old#"$cache/$name"-} =~ ^[0-9a-f]{16}$ ]] && [ -d "$old" ] && [ "$old" != "$root" ] && rm -rf "$old"
    done
  fi
  exec 9>&-
fi
echo "$root"
