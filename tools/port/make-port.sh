#!/usr/bin/env bash
# Makes helixir-port-aarch64.zip, the ready-to-copy port for 64-bit ARM handhelds:
#   Helixir.sh                       the launch script (dist/port/Helixir.sh)
#   helixir/helixir.aarch64          the game, cross-built for arm64 and stripped
#   helixir/launch.sh                the desktop's launcher (dist/launch.sh): sets up conf/helixir
#   helixir/{font,images,...}        the game's data, as data/shipped.txt lists it (with the list)
#   helixir/libs.aarch64/            every library the game loads that a firmware with only the
#                                    C library and SDL2 lacks (sdl12-compat's SDL 1.2 included);
#                                    nothing that SDL2 links or loads itself (see below)
#   helixir/cxx.aarch64/             the C++ run-time libraries and their GLIBCXX_ version, used
#                                    where the firmware's libstdc++ is older or missing
#   helixir/libc.aarch64/            the C library and its loader (as helixir.aarch64), for
#                                    firmware whose C library is older (tools/port/port-libc.sh)
#   helixir/licenses/                the copyright file of every bundled library, and the game's
#   port.json, README.md, gameinfo.xml, screenshot.png (the game's own frame at 640x480)
#
# Usage: tools/port/make-port.sh [--build-dir DIR] [--out DIR]
#   --build-dir  an arm64 build made with tools/arm-handheld.cmake (HELIXIR_ARM_ARCH=arm64);
#                without it the game is built in build-port-aarch64/
#   --out        where the zip goes (default: the source tree's top folder)
# Prints what it bundled and why (the library that needs each), what it left to the firmware, the
# newest C-library symbol version each file needs and the C-library floor it writes into port.json
# as min_glibc; fails where a file needs more than its route gives.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
triplet=aarch64-linux-gnu
source tools/port/port-libc.sh

# parse_arguments ARG...: sets build and out.
parse_arguments() {
  build=""
  out=$root
  while [ $# -gt 0 ]; do
    case $1 in
      --build-dir) build=$(realpath "$2"); shift 2 ;;
      --out) mkdir -p "$2"; out=$(realpath "$2"); shift 2 ;;
      *) echo "usage: $0 [--build-dir DIR] [--out DIR]" >&2; exit 2 ;;
    esac
  done
}

# build_game: the game of the arm64 build (made in build-port-aarch64/ without --build-dir) and
# its sysroot; sets build and sysroot.
build_game() {
  if [ -z "$build" ]; then
    # The game alone, as it ships: a compiler's new warning does not stop a player's build.
    source tools/arm-build.sh
    build=$root/build-port-aarch64
    helixir_configure_arm "$build" arm64 -DHELIXIR_PLATFORM=desktop -DHELIXIR_BUILD_TESTS=OFF \
      -DHELIXIR_BUILD_BENCH=OFF -DHELIXIR_WERROR=OFF
  fi
  grep -qsxF "HELIXIR_ARM_ARCH:STRING=arm64" "$build/CMakeCache.txt" ||
    { echo "make-port.sh: $build is not an arm64 build" >&2; exit 1; }
  sysroot=$(sed -n 's/^HELIXIR_ARM_SYSROOT:PATH=//p' "$build/CMakeCache.txt")
  cmake --build "$build" --target helixir -j"$(nproc)" >/dev/null
}

# stage_game: the scripts, the stripped game and its data in $stage (the zip's top) and $game.
stage_game() {
  mkdir -p "$game/libs.aarch64" "$game/cxx.aarch64" "$game/licenses"
  cp dist/port/Helixir.sh dist/port/port.json dist/port/README.md dist/port/gameinfo.xml "$stage/"
  cp dist/launch.sh "$game/launch.sh"
  chmod 755 "$stage/Helixir.sh" "$game/launch.sh"
  "$triplet-strip" -o "$game/helixir.aarch64" "$build/helixir"
  stage_data
}

# stage_data: the shipped data (the items data/shipped.txt links or copies) and the list itself
# in $game, where the launcher finds them.
stage_data() {
  local item
  while read -r item; do
    cp -R "data/$item" "$game/"
  done < <(awk '$1 !~ /^#/ && ($2 == "link" || $2 == "copy") { print $1 }' data/shipped.txt)
  cp data/shipped.txt "$game/"
}

needed() { "$triplet-readelf" -d "$1" | sed -n 's/.*(NEEDED).*Shared library: \[\(.*\)\]/\1/p'; }
# is_system NAME: whether NAME is the C library's (the firmware's, or the port's own in
# libc.aarch64) or SDL2, which sdl12-compat loads at run time: both are the firmware's.
is_system() {
  local name
  [ "$1" = libSDL2-2.0.so.0 ] && return 0
  for name in "${port_libc_names[@]}"; do
    [ "$1" = "$name" ] && return 0
  done
  return 1
}
# is_cxx NAME: whether NAME is one of the C++ run-time libraries (cxx.aarch64).
is_cxx() {
  local name
  for name in "${port_cxx_names[@]}"; do
    [ "$1" = "$name" ] && return 0
  done
  return 1
}

# firmware_libraries: the names SDL2 links or loads by name, into the set firmware. SDL2 comes
# with the firmware, and with it its sound, display and input libraries (ALSA, PulseAudio, X11,
# Wayland, D-Bus, udev, ...), each built and configured for that device. The port brings none of
# them: a copy of ours first on the library path would shadow the firmware's. Taken from the
# sysroot's SDL2, so the list follows SDL2.
firmware_libraries() {
  local sdl2=$sysroot/usr/lib/$triplet/libSDL2-2.0.so.0 name
  while read -r name; do
    firmware[$name]=1
  done < <(echo libSDL2-2.0.so.0; needed "$sdl2"; strings -a "$sdl2" | grep -E '^lib[A-Za-z0-9_+-]+[A-Za-z0-9_.+-]*\.so(\.[0-9]+)+$')
}

# runpath LIBRARY: the folders LIBRARY's RUNPATH adds to the search for its own dependencies, in
# the sysroot.
runpath() {
  "$triplet-readelf" -d "$1" | sed -n 's/.*(R[UN]*PATH).*\[\(.*\)\]/\1/p' | tr ':' '\n' |
    sed "s|\$ORIGIN|${1%/*}|; s|^/|$sysroot/|"
}
# find_library NAME [FOLDER...]: the file NAME resolves to in the sysroot, as the target's loader
# would find it (after the FOLDERs), our own builds first.
find_library() {
  local name=$1 dir
  shift
  for dir in "$own" "$@" "$sysroot/lib/$triplet" "$sysroot/usr/lib/$triplet" "$sysroot/lib" "$sysroot/usr/lib"; do
    [ -e "$dir/$name" ] && { echo "$dir/$name"; return 0; }
  done
  return 1
}

# bundle_libraries: breadth first through the NEEDED entries, every library that is neither the
# system's nor the firmware's SDL2's into libs.aarch64 (the C++ run-time's into cxx.aarch64).
# Fills origin (where each came from), wanted_by (what first needed it) and left (what was left
# to the firmware's SDL2). Each queued item is NAME|FOLDER... of its RUNPATH.
bundle_libraries() {
  local queue item name file dirs dependency
  mapfile -t queue < <(needed "$game/helixir.aarch64")
  for name in "${queue[@]}"; do wanted_by[$name]=helixir.aarch64; done
  while [ ${#queue[@]} -gt 0 ]; do
    IFS='|' read -r -a item <<<"${queue[0]}"
    queue=("${queue[@]:1}")
    name=${item[0]}
    [ -n "${seen[$name]:-}" ] && continue
    seen[$name]=1
    is_system "$name" && continue
    if [ -n "${firmware[$name]:-}" ]; then
      left[$name]=1
      continue
    fi
    file=$(find_library "$name" "${item[@]:1}") || { echo "make-port.sh: $name not found in $sysroot" >&2; exit 1; }
    origin[$name]=$file
    if is_cxx "$name"; then
      cp -L "$file" "$game/cxx.aarch64/$name"
    else
      cp -L "$file" "$game/libs.aarch64/$name"
    fi
    dirs=$(runpath "$file" | paste -sd'|' -)
    while read -r dependency; do
      queue+=("$dependency${dirs:+|$dirs}")
      [ -n "${wanted_by[$dependency]:-}" ] || wanted_by[$dependency]=$name
    done < <(needed "$file")
  done
  # The version Helixir.sh compares the firmware's libstdc++.so.6 with: the newest it defines.
  [ -e "$game/cxx.aarch64/libstdc++.so.6" ] ||
    { echo "make-port.sh: the game needs no libstdc++.so.6; the port brings no C++ library" >&2; rmdir "$game/cxx.aarch64"; return 0; }
  port_newest_version GLIBCXX "$game/cxx.aarch64/libstdc++.so.6" >"$game/cxx.aarch64/version.txt"
  [ -s "$game/cxx.aarch64/version.txt" ] ||
    { echo "make-port.sh: the port's libstdc++.so.6 defines no GLIBCXX_ version" >&2; exit 1; }
}

# bundle_licences: the copyright file of the Debian package each bundled library comes from. The
# extracted sysroot keeps no record of which package brought which file, so the owner is asked of
# this machine's own dpkg, for the same library of its own architecture (the build's SDL packages
# bring them all, from the same Debian release); the sysroot must hold that package's copyright
# file. Fills the set packages.
bundle_licences() {
  local host_triplet lib name source_file file answers owner path package
  local -A asked=()
  host_triplet=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
  for lib in "$game"/libs.aarch64/* "$game"/cxx.aarch64/*.so.*; do
    # The library's own file first (a link may belong to another package of the same source).
    # Our own builds are those of the sysroot's package of the same library.
    name=${lib##*/}
    source_file=${origin[$name]}
    [[ $source_file == "$own"/* ]] && source_file=$sysroot/usr/lib/$triplet/$name
    for file in "$(realpath "$source_file")" "$source_file"; do
      file=${file#"$sysroot"}
      file=${file/$triplet/$host_triplet}
      # /lib and /usr/lib are one folder; dpkg knows each file under the one its package names.
      asked[$name]+="$file ${file/#\/lib\//\/usr\/lib\/} ${file/#\/usr\/lib\//\/lib\/} "
    done
  done
  # One question for all the files: "package:arch: path" for each one dpkg knows.
  # shellcheck disable=SC2046 # one word per path
  answers=$(dpkg-query -S $(printf '%s\n' "${asked[@]}" | tr ' ' '\n' | sort -u) 2>/dev/null || true)
  for lib in "${!asked[@]}"; do
    owner=""
    for path in ${asked[$lib]}; do
      owner=$(awk -v path="$path" '$2 == path { sub(/:.*/, "", $1); print $1; exit }' <<<"$answers")
      [ -n "$owner" ] && break
    done
    if [ -z "$owner" ] || [ ! -e "$sysroot/usr/share/doc/$owner/copyright" ]; then
      echo "make-port.sh: cannot tell the package of $lib (install its $host_triplet twin)" >&2
      exit 1
    fi
    packages[$owner]=1
  done
  for package in "${!packages[@]}"; do
    cp -L "$sysroot/usr/share/doc/$package/copyright" "$game/licenses/$package.copyright"
  done
  cp dist/port/helixir.copyright "$game/licenses/helixir.copyright"
  cp data/font/LICENSE-*.txt "$game/licenses/"
}

# bundle_libc: the C library for firmware whose own is older, its floor checked against every
# file and written into port.json.
bundle_libc() {
  port_libc_bundle "$sysroot" "$game/libc.aarch64"
  cp -L "$sysroot/usr/share/doc/libc6/copyright" "$game/licenses/libc6.copyright"
  port_libc_check "$game"
  grep -q '"min_glibc": ""' "$stage/port.json" || { echo "make-port.sh: port.json has no empty min_glibc" >&2; exit 1; }
  sed -i "s/\"min_glibc\": \"\"/\"min_glibc\": \"$port_libc_floor\"/" "$stage/port.json"
}

# screenshot: the gameplay picture, the game's own frame of the golden-screen visit
# (tests/golden/game300.png, which the tests prove the game draws pixel for pixel), at 2x with
# sharp pixels, as a 640x480 screen shows it.
screenshot() {
  /usr/bin/python3 - tests/golden/game300.png "$stage/screenshot.png" <<'PY'
import sys
from PIL import Image
frame = Image.open(sys.argv[1]).convert("RGB")
frame.resize((frame.width * 2, frame.height * 2), Image.NEAREST).save(sys.argv[2], "PNG", optimize=True)
PY
}

# make_zip: the zip of $stage. A zip's entries carry the build's date; every file's own date is
# the last commit's, so the same sources make the same zip.
make_zip() {
  local stamp
  stamp=$(git log -1 --format=%cd --date=format:%Y%m%d%H%M.%S 2>/dev/null || date +%Y%m%d%H%M.%S)
  find "$stage" -exec touch -h -t "$stamp" {} +
  zip_file=$out/helixir-port-aarch64.zip
  rm -f "$zip_file"
  (cd "$stage" && find . -mindepth 1 | LC_ALL=C sort | sed 's|^\./||' | zip -q -X -y -@ "$zip_file")
}

# why NAME: the chain of libraries through which the game needs NAME.
why() {
  local name=$1 chain=""
  while [ "$name" != helixir.aarch64 ]; do
    name=${wanted_by[$name]}
    chain+=" < $name"
  done
  echo "${chain# }"
}
# report: what was bundled and why, what was left to the firmware, the licences and the size.
report() {
  local lib name
  echo "Bundled in helixir/libs.aarch64 and helixir/cxx.aarch64 (the C++ run-time, used where the" \
    "firmware's is older than GLIBCXX_$(cat "$game/cxx.aarch64/version.txt" 2>/dev/null || echo -)), each with what needs it:"
  for lib in "$game"/libs.aarch64/* "$game"/cxx.aarch64/*.so.*; do
    [ -e "$lib" ] || continue
    name=${lib##*/}
    printf '  %-36s %s%s\n' "${lib#"$game"/}" "$(why "$name")" "$([[ ${origin[$name]} == "$own"/* ]] && echo '  (our build)')"
  done
  echo "Left to the firmware's SDL2, which links or loads them itself (sdl12-compat loads SDL2):"
  [ ${#left[@]} -gt 0 ] || echo "  (none of them is linked by anything the port brings)"
  for name in $(printf '%s\n' "${!left[@]}" | LC_ALL=C sort); do
    printf '  %-28s %s\n' "$name" "$(why "$name")"
  done
  echo "Licences: ${!packages[*]}" | fold -s -w 100
  echo "$zip_file: $(du -k "$zip_file" | cut -f1) KB"
}

parse_arguments "$@"
source tools/packages.sh
helixir_ensure_packages "${HELIXIR_BUILD_PACKAGES[@]}" "${HELIXIR_PORT_PACKAGES[@]}"
build_game
umask 022
work=$(mktemp -d "${TMPDIR:-/tmp}/helixir-port.XXXXXX")
trap 'rm -rf "$work"' EXIT
stage=$work/stage
game=$stage/helixir
declare -A firmware=() seen=() origin=() wanted_by=() left=() packages=()
# Our own builds of two of Debian's libraries come first (tools/port/sound-libs.sh): SDL_mixer
# without its MIDI synthesiser and libmikmod without its sound-server drivers, which would bring
# a second copy of the firmware's sound libraries along.
own=$(tools/port/sound-libs.sh)
stage_game
firmware_libraries
bundle_libraries
bundle_licences
bundle_libc
screenshot
make_zip
report
