#!/usr/bin/env bash
# Makes helixir-port-aarch64.zip, the ready-to-copy port for 64-bit ARM handhelds:
#   Helixir.sh                       the launch script (dist/port/Helixir.sh)
#   helixir/helixir.aarch64          the game, cross-built for arm64 and stripped
#   helixir/launch.sh                the desktop's launcher (dist/launch.sh): sets up conf/helixir
#   helixir/{font,images,...}        the game's data
#   helixir/libs.aarch64/            every library the game loads that a firmware with only the
#                                    C library and SDL2 lacks (sdl12-compat's SDL 1.2 included);
#                                    nothing that SDL2 links or loads itself (see below)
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
build=""
out=$root
while [ $# -gt 0 ]; do
  case $1 in
    --build-dir) build=$(realpath "$2"); shift 2 ;;
    --out) mkdir -p "$2"; out=$(realpath "$2"); shift 2 ;;
    *) echo "usage: $0 [--build-dir DIR] [--out DIR]" >&2; exit 2 ;;
  esac
done

source tools/packages.sh
helixir_ensure_packages "${HELIXIR_BUILD_PACKAGES[@]}" "${HELIXIR_PORT_PACKAGES[@]}"

triplet=aarch64-linux-gnu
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

umask 022
work=$(mktemp -d "${TMPDIR:-/tmp}/helixir-port.XXXXXX")
trap 'rm -rf "$work"' EXIT
stage=$work/stage
game=$stage/helixir
mkdir -p "$game/libs.aarch64" "$game/licenses"
cp dist/port/Helixir.sh dist/port/port.json dist/port/README.md dist/port/gameinfo.xml "$stage/"
cp dist/launch.sh "$game/launch.sh"
chmod 755 "$stage/Helixir.sh" "$game/launch.sh"
"$triplet-strip" -o "$game/helixir.aarch64" "$build/helixir"
cp -R data/font data/images data/sounds data/music data/credits.crd data/scores.txt "$game/"

# The C library is the firmware's (its floor is printed below), and so is SDL2, which
# sdl12-compat loads at run time; everything else the game needs comes along.
is_system() {
  case $1 in
    ld-linux-aarch64.so.1 | libc.so.6 | libm.so.6 | libdl.so.2 | libpthread.so.0 | librt.so.1 | \
      libresolv.so.2 | libutil.so.1 | libanl.so.1 | libmvec.so.1 | libSDL2-2.0.so.0) return 0 ;;
  esac
  return 1
}
needed() { "$triplet-readelf" -d "$1" | sed -n 's/.*(NEEDED).*Shared library: \[\(.*\)\]/\1/p'; }
# SDL2 comes with the firmware, and with it whatever SDL2 links or loads by name: its sound,
# display and input libraries (ALSA, PulseAudio, X11, Wayland, D-Bus, udev, ...), each built and
# configured for that device. The port brings none of them: a copy of ours first on the library
# path would shadow the firmware's. Taken from the sysroot's SDL2, so the list follows SDL2.
declare -A firmware=()
sdl2=$sysroot/usr/lib/$triplet/libSDL2-2.0.so.0
while read -r name; do
  firmware[$name]=1
done < <(echo libSDL2-2.0.so.0; needed "$sdl2"; strings -a "$sdl2" | grep -E '^lib[A-Za-z0-9_+-]+[A-Za-z0-9_.+-]*\.so(\.[0-9]+)+$')
# Our own builds of two of Debian's libraries come first (tools/port/sound-libs.sh): SDL_mixer
# without its MIDI synthesiser and libmikmod without its sound-server drivers, which would bring
# a second copy of the firmware's sound libraries along.
own=$(tools/port/sound-libs.sh)
# The folders a library's RUNPATH adds to the search for its own dependencies, in the sysroot.
runpath() {
  "$triplet-readelf" -d "$1" | sed -n 's/.*(R[UN]*PATH).*\[\(.*\)\]/\1/p' | tr ':' '\n' |
    sed "s|\$ORIGIN|${2%/*}|; s|^/|$sysroot/|"
}
# The file a library name resolves to in the sysroot, as the target's loader would find it
# (after the folders given as further arguments).
find_library() {
  local name=$1 dir
  shift
  for dir in "$own" "$@" "$sysroot/lib/$triplet" "$sysroot/usr/lib/$triplet" "$sysroot/lib" "$sysroot/usr/lib"; do
    [ -e "$dir/$name" ] && { echo "$dir/$name"; return 0; }
  done
  return 1
}
# Breadth first through the NEEDED entries; each queued item is NAME|FOLDER... of its RUNPATH.
mapfile -t queue < <(needed "$game/helixir.aarch64")
declare -A seen=() origin=() wanted_by=() left=()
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
  cp -L "$file" "$game/libs.aarch64/$name"
  dirs=$(runpath "$file" "$file" | paste -sd'|' -)
  while read -r dependency; do
    queue+=("$dependency${dirs:+|$dirs}")
    [ -n "${wanted_by[$dependency]:-}" ] || wanted_by[$dependency]=$name
  done < <(needed "$file")
done

# The copyright file of the Debian package each bundled library comes from. The extracted sysroot
# keeps no record of which package brought which file, so the owner is asked of this machine's
# own dpkg, for the same library of its own architecture (the build's SDL packages bring them all,
# from the same Debian release); the sysroot must hold that package's copyright file.
host_triplet=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
declare -A packages=() asked=()
for lib in "$game"/libs.aarch64/*; do
  # The library's own file first (a link may belong to another package of the same source).
  # Our own builds are those of the sysroot's package of the same library.
  source_file=${origin[${lib##*/}]}
  [[ $source_file == "$own"/* ]] && source_file=$sysroot/usr/lib/$triplet/${lib##*/}
  for file in "$(realpath "$source_file")" "$source_file"; do
    file=${file#"$sysroot"}
    file=${file/$triplet/$host_triplet}
    # /lib and /usr/lib are one folder; dpkg knows each file under the one its package names.
    asked[${lib##*/}]+="$file ${file/#\/lib\//\/usr\/lib\/} ${file/#\/usr\/lib\//\/lib\/} "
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

# The C library for firmware whose own is older, its floor checked against every file and
# written into port.json.
source tools/port/port-libc.sh
port_libc_bundle "$sysroot" "$game/libc.aarch64"
cp -L "$sysroot/usr/share/doc/libc6/copyright" "$game/licenses/libc6.copyright"
port_libc_check "$game"
grep -q '"min_glibc": ""' "$stage/port.json" || { echo "make-port.sh: port.json has no empty min_glibc" >&2; exit 1; }
sed -i "s/\"min_glibc\": \"\"/\"min_glibc\": \"$port_libc_floor\"/" "$stage/port.json"

# The gameplay picture: the game's own frame of the golden-screen visit (tests/golden/game300.png,
# which the tests prove the game draws pixel for pixel), at 2x with sharp pixels, as a 640x480
# screen shows it.
/usr/bin/python3 - tests/golden/game300.png "$stage/screenshot.png" <<'PY'
import sys
from PIL import Image
frame = Image.open(sys.argv[1]).convert("RGB")
frame.resize((frame.width * 2, frame.height * 2), Image.NEAREST).save(sys.argv[2], "PNG", optimize=True)
PY

# A zip's entries carry the build's date; every file's own date is the last commit's, so the
# same sources make the same zip.
stamp=$(git log -1 --format=%cd --date=format:%Y%m%d%H%M.%S 2>/dev/null || date +%Y%m%d%H%M.%S)
find "$stage" -exec touch -h -t "$stamp" {} +
zip_file=$out/helixir-port-aarch64.zip
rm -f "$zip_file"
(cd "$stage" && find . -mindepth 1 | LC_ALL=C sort | sed 's|^\./||' | zip -q -X -y -@ "$zip_file")

# why NAME: the chain of libraries through which the game needs NAME.
why() {
  local name=$1 chain=""
  while [ "$name" != helixir.aarch64 ]; do
    name=${wanted_by[$name]}
    chain+=" < $name"
  done
  echo "${chain# }"
}
echo "Bundled in helixir/libs.aarch64 ($(ls "$game/libs.aarch64" | wc -l) libraries), each with what needs it:"
for lib in "$game"/libs.aarch64/*; do
  printf '  %-28s %s%s\n' "${lib##*/}" "$(why "${lib##*/}")" "$([[ ${origin[${lib##*/}]} == "$own"/* ]] && echo '  (our build)')"
done
echo "Left to the firmware's SDL2, which links or loads them itself (sdl12-compat loads SDL2):"
[ ${#left[@]} -gt 0 ] || echo "  (none of them is linked by anything the port brings)"
for name in $(printf '%s\n' "${!left[@]}" | LC_ALL=C sort); do
  printf '  %-28s %s\n' "$name" "$(why "$name")"
done
echo "Licences: ${!packages[*]}" | fold -s -w 100
echo "$zip_file: $(du -k "$zip_file" | cut -f1) KB"
