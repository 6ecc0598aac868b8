#!/usr/bin/env bash
# Checks that the port's own sound libraries make every sound and every piece of music of the game
# exactly as Debian's do: tests/port/sound-samples.c, built for arm64, decodes each file of the
# zip's helixir/sounds and helixir/music under qemu-aarch64 once with the libraries of the zip's
# libs.aarch64 and once with Debian's (the sysroot's), and the samples must be the same byte for
# byte. The zip's libraries must be the ones loaded in the first run and Debian's in the second.
# Usage: tests/port/check-sounds.sh ZIP
set -euo pipefail
zip_file=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/port/device-root.sh
source "$here/device-root.sh"
triplet=aarch64-linux-gnu
sysroot=$("$source_root/tools/arm-sysroot.sh" arm64)

begin_device_check sound

unzip -q "$zip_file" 'helixir/libs.aarch64/*' 'helixir/sounds/*' 'helixir/music/*' -d "$work"
libs=$work/helixir/libs.aarch64
[ -f "$libs/libSDL_mixer-1.2.so.0" ] || fail "the zip brings no SDL_mixer"

# shellcheck disable=SC2046 # one word per flag
PKG_CONFIG_SYSROOT_DIR=$sysroot PKG_CONFIG_LIBDIR=$sysroot/usr/lib/$triplet/pkgconfig:$sysroot/usr/share/pkgconfig \
  "$triplet-gcc" --sysroot="$sysroot" -std=c99 -O2 -Wall -Wextra -Werror -o "$work/sound-samples" \
  "$here/sound-samples.c" $(PKG_CONFIG_SYSROOT_DIR=$sysroot \
  PKG_CONFIG_LIBDIR=$sysroot/usr/lib/$triplet/pkgconfig:$sysroot/usr/share/pkgconfig \
  pkg-config --cflags --libs sdl SDL_mixer)

# decode LIBRARY_PATH OUTPUT: every sound and piece of music, four seconds of each, with the
# libraries of LIBRARY_PATH first (none: the sysroot's alone); OUTPUT.libs notes where SDL_mixer
# and its MOD player came from.
decode() {
  (cd "$work/helixir" && env -u LD_LIBRARY_PATH qemu-aarch64 -L "$sysroot" ${1:+-E LD_LIBRARY_PATH="$1"} \
    -E SDL_AUDIODRIVER=disk -E SDL_DISKAUDIODELAY=0 -E SDL_DISKAUDIOFILE=/dev/null \
    -E LD_DEBUG=libs -E LD_DEBUG_OUTPUT="$2.ld" \
    "$work/sound-samples" 4 sounds/* music/*) >"$2" 2>"$2.err" ||
    { cat "$2.err" >&2; fail "could not decode the game's sounds (${1:-the sysroot})"; }
  sed -n 's/.*calling init: //p' "$2".ld.* | grep -E 'libSDL_mixer|libmikmod' | sort -u >"$2.libs"
  rm -f "$2".ld.*
}
decode "$libs" "$work/port"
decode "" "$work/debian"

grep -q "^$libs/libSDL_mixer-1.2.so.0\$" "$work/port.libs" || fail "the zip's SDL_mixer was not the one loaded"
grep -q "^$libs/" "$work/debian.libs" && fail "the zip's libraries were loaded in the run with Debian's"
echo "Sounds and music, with the zip's libraries and with Debian's (bytes, checksum):"
paste -d' ' "$work/port" "$work/debian" | awk '{ printf "  %-40s %8s %s  %s\n", $1, $2, $3, ($2 == $5 && $3 == $6) ? "same" : "DIFFERENT: " $5 " " $6 }'
[ "$(wc -l <"$work/port")" = "$(find "$work/helixir/sounds" "$work/helixir/music" -type f | wc -l)" ] ||
  fail "not every sound file was decoded"
cmp -s "$work/port" "$work/debian" || fail "the zip's libraries decode differently from Debian's"
echo "Sound check passed: the zip's SDL_mixer decodes every sound as Debian's does"
