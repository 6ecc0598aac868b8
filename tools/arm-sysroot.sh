#!/usr/bin/env bash
# Makes the armel sysroot the handheld's cross build links against, once, and prints its path.
# Debian's own armel packages (SDL 1.2 with its image, font and mixer libraries, the C++ library
# of the cross compiler, GoogleTest and Google Benchmark) are extracted by mmdebstrap into a folder
# outside the source tree; nothing in it is run. The folder's name carries a hash of everything
# that decides its contents (suite, package list), so it is made again only when that changes,
# and every clone and build folder on the machine shares it.
#
# Usage: tools/arm-sysroot.sh        prints the sysroot's path, making it first if need be
# Environment: HELIXIR_ARM_SYSROOT_CACHE  where sysroots are kept
#              (default ${XDG_CACHE_HOME:-$HOME/.cache}/helixir)
set -euo pipefail

# The suite of the machine we build on, so that the target's libraries match the host's headers
# and tools; the C++ library of the version the cross compiler is.
suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
gcc_major=$(arm-linux-gnueabi-g++ -dumpversion | cut -d. -f1)
packages=(
  libsdl1.2-compat-dev libsdl-image1.2-dev libsdl-ttf2.0-dev libsdl-mixer1.2-dev
  "libstdc++-${gcc_major}-dev" libgtest-dev libbenchmark-dev
)

cache=${HELIXIR_ARM_SYSROOT_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/helixir}
key=$(printf '%s\n' armel "$suite" "${packages[@]}" | sha256sum | cut -c1-16)
root=$cache/armel-sysroot-$key

if [ ! -f "$root/.complete" ]; then
  mkdir -p "$cache"
  # One maker at a time; a second caller waits and then finds the finished sysroot.
  exec 9>"$cache/armel-sysroot.lock"
  flock 9
  if [ ! -f "$root/.complete" ]; then
    echo "Making the armel sysroot for $suite in $root (once, about a minute)..." >&2
    rm -rf "$root" "$root.partial"
    # Only packages are unpacked, nothing runs: as root mmdebstrap's own choice of mode works;
    # a user without root needs its chrootless mode.
    mode=()
    [ "$(id -u)" = 0 ] || mode=(--mode=chrootless)
    mmdebstrap --quiet "${mode[@]}" --variant=extract --arch=armel \
      --include="$(IFS=,; echo "${packages[*]}")" "$suite" "$root.partial" >&2
    mv "$root.partial" "$root"
    touch "$root/.complete"
    # Sysroots of earlier package lists are no longer used.
    for old in "$cache"/armel-sysroot-*; do
      [ -d "$old" ] && [ "$old" != "$root" ] && rm -rf "$old"
    done
  fi
  exec 9>&-
fi
echo "$root"
