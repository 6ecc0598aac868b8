#!/usr/bin/env bash
# Builds the libraries the browser build links against, once per machine, and prints the folder
# that holds them (include/ and lib/, static WebAssembly libraries).
#
# Everything comes from Debian: its emscripten, and the source packages of SDL2, SDL2_image,
# SDL2_ttf, SDL_mixer 1.2 (with Debian's patches), zlib, libpng, FreeType, libogg, libvorbis and
# libmodplug, fetched with `apt-get source`. Each library is compiled file by file with emcc (no
# configure script or CMake run under Emscripten: their checks take minutes and guess wrong).
# The folder's name carries a hash of this script and of the suite, so it is made again only when
# the recipe changes, and every clone and build folder on the machine shares it.
#
# Usage: web/build-stack.sh            prints the folder, building it first if need be
# Environment: HELIXIR_WEB_STACK_CACHE  where it is kept (default ${XDG_CACHE_HOME:-$HOME/.cache}/helixir)
#              HELIXIR_WEB_JOBS         parallel compilations (default: the number of cores)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
source_packages=(zlib libpng1.6 freetype libogg libvorbis libmodplug libsdl2 libsdl2-image libsdl2-ttf sdl-mixer1.2)
cache=${HELIXIR_WEB_STACK_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/helixir}
key=$( (echo "$suite"; cat "$0") | sha256sum | cut -c1-16)
root=$cache/web-stack-$key
jobs=${HELIXIR_WEB_JOBS:-$(nproc)}

if [ -f "$root/.complete" ]; then
  echo "$root"
  exit 0
fi

# Debian's emscripten, and the tools that unpack source packages and apply their patches.
# shellcheck source=../tools/packages.sh
source "$here/../tools/packages.sh"
helixir_ensure_packages "${HELIXIR_WEB_STACK_PACKAGES[@]}" >&2

mkdir -p "$cache"
exec 9>"$cache/web-stack.lock"
flock 9
if [ -f "$root/.complete" ]; then
  echo "$root"
  exit 0
fi
helixir_ensure_deb_src "$suite"

echo "Building the browser's libraries in $root (once, about 15 minutes)..." >&2
started=$(date +%s)
work=$root.partial
rm -rf "$root" "$work"
mkdir -p "$work/src" "$work/obj" "$work/include" "$work/lib"
prefix=$work
# emcc's optimiser needs Debian's acorn, which a node from another vendor does not see.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

# The source packages are kept apart, keyed by their list alone: a change of the recipe below
# does not fetch them again.
sources=$cache/web-sources-$(printf '%s\n' "$suite" "${source_packages[@]}" | sha256sum | cut -c1-16)
if [ ! -f "$sources/.complete" ]; then
  rm -rf "$sources" "$sources.partial"
  mkdir -p "$sources.partial"
  (cd "$sources.partial" && apt-get source --download-only -qq "${source_packages[@]}" >&2)
  mv "$sources.partial" "$sources"
  touch "$sources/.complete"
fi
(
  cd "$work/src"
  for dsc in "$sources"/*.dsc; do
    dpkg-source --no-check -x "$dsc" >/dev/null
  done
)
srcdir() { find "$work/src" -maxdepth 1 -type d -name "$1-[0-9]*" | head -n1; }

# Compiles the given C/C++ files with the given flags into the library lib/NAME.a.
# Usage: compile NAME "FLAGS" FILE...
compile() {
  local name=$1 flags=$2
  shift 2
  local out=$work/obj/$name
  mkdir -p "$out"
  printf '%s\n' "$@" | xargs -P "$jobs" -I{} sh -c \
    'f="$1"; o="$2/$(echo "$f" | tr / _).o"; case "$f" in *.cpp) c=em++ ;; *) c=emcc ;; esac;
     $c -c -O2 -w $3 "$f" -o "$o" || { echo "failed: $f" >&2; exit 255; }' _ {} "$out" "$flags"
  rm -f "$prefix/lib/lib$name.a"
  emar rcs "$prefix/lib/lib$name.a" "$out"/*.o
  echo "  lib$name.a ($(find "$out" -name '*.o' | wc -l) files)" >&2
}

inc=-I$prefix/include

# zlib
d=$(srcdir zlib)
cp "$d/zlib.h" "$d/zconf.h" "$prefix/include/"
compile z "-DHAVE_UNISTD_H -DHAVE_STDARG_H" $(for f in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite \
  infback inffast inflate inftrees trees uncompr zutil; do echo "$d/$f.c"; done)

# libpng
d=$(srcdir libpng1.6)
cp "$d/scripts/pnglibconf.h.prebuilt" "$d/pnglibconf.h"
cp "$d/png.h" "$d/pngconf.h" "$d/pnglibconf.h" "$prefix/include/"
compile png "$inc -DPNG_ARM_NEON_OPT=0" $(for f in png pngerror pngget pngmem pngpread pngread pngrio pngrtran \
  pngrutil pngset pngtrans pngwio pngwrite pngwtran pngwutil; do echo "$d/$f.c"; done)

# FreeType: every module of its default list, compressed fonts through the zlib above.
d=$(srcdir freetype)
mkdir -p "$prefix/include/freetype2"
cp -r "$d/include/." "$prefix/include/freetype2/"
compile freetype "-DFT2_BUILD_LIBRARY -DFT_CONFIG_OPTION_SYSTEM_ZLIB -I$d/include $inc" \
  "$d"/src/base/{ftsystem,ftinit,ftdebug,ftbase,ftbbox,ftbdf,ftbitmap,ftcid,ftfstype,ftgasp,ftglyph,ftgxval,ftmm,ftotval,ftpatent,ftpfr,ftstroke,ftsynth,fttype1,ftwinfnt}.c \
  "$d"/src/{autofit/autofit,bdf/bdf,cff/cff,cid/type1cid,gzip/ftgzip,lzw/ftlzw,pcf/pcf,pfr/pfr,psaux/psaux,pshinter/pshinter,psnames/psnames,raster/raster,sdf/sdf,sfnt/sfnt,smooth/smooth,svg/svg,truetype/truetype,type1/type1,type42/type42,winfonts/winfnt}.c

# libogg
d=$(srcdir libogg)
mkdir -p "$prefix/include/ogg"
cp "$d"/include/ogg/ogg.h "$d"/include/ogg/os_types.h "$prefix/include/ogg/"
printf '%s\n' '#ifndef __CONFIG_TYPES_H__' '#define __CONFIG_TYPES_H__' '#include <stdint.h>' \
  'typedef int16_t ogg_int16_t;' 'typedef uint16_t ogg_uint16_t;' 'typedef int32_t ogg_int32_t;' \
  'typedef uint32_t ogg_uint32_t;' 'typedef int64_t ogg_int64_t;' 'typedef uint64_t ogg_uint64_t;' \
  '#endif' >"$prefix/include/ogg/config_types.h"
compile ogg "$inc" "$d/src/framing.c" "$d/src/bitwise.c"

# libvorbis and vorbisfile
d=$(srcdir libvorbis)
mkdir -p "$prefix/include/vorbis"
cp "$d"/include/vorbis/*.h "$prefix/include/vorbis/"
compile vorbis "-I$d/lib $inc" $(for f in analysis bitrate block codebook envelope floor0 floor1 info lookup lpc lsp \
  mapping0 mdct psy registry res0 sharedbook smallft synthesis window; do echo "$d/lib/$f.c"; done)
compile vorbisfile "-I$d/lib $inc" "$d/lib/vorbisfile.c"

# libmodplug
d=$(srcdir libmodplug)
mkdir -p "$prefix/include/libmodplug" "$work/obj/modplug-config"
cp "$d/src/modplug.h" "$prefix/include/libmodplug/"
printf '%s\n' '#define HAVE_INTTYPES_H 1' '#define HAVE_STDINT_H 1' '#define HAVE_SINF 1' \
  '#define HAVE_SETENV 1' '#define HAVE_MALLOC_H 1' >"$work/obj/modplug-config/config.h"
compile modplug "-DHAVE_CONFIG_H -DMODPLUG_STATIC -fno-exceptions -I$work/obj/modplug-config -I$d/src -I$d/src/libmodplug" \
  "$d"/src/*.cpp

# SDL2, with its own configuration for Emscripten; the files are those its Emscripten build uses.
d=$(srcdir libsdl2)
mkdir -p "$prefix/include/SDL2"
# Its SDL_config.h picks SDL_config_emscripten.h by itself.
cp "$d"/include/*.h "$prefix/include/SDL2/"
sdl_files=()
for sub in . atomic audio cpuinfo dynapi events file haptic hidapi joystick libm locale misc power render \
  render/software sensor stdlib thread timer video video/yuv2rgb \
  audio/emscripten audio/disk audio/dummy video/emscripten video/dummy joystick/emscripten joystick/virtual \
  haptic/dummy sensor/dummy power/emscripten filesystem/emscripten timer/unix loadso/dlopen \
  locale/emscripten misc/emscripten main/dummy thread/generic; do
  for f in "$d/src/$sub"/*.c; do
    [ -e "$f" ] && sdl_files+=("$f")
  done
done
compile SDL2 "-I$d/include -I$d/src" "${sdl_files[@]}"
sdl2_inc="-I$prefix/include/SDL2 $inc"

# SDL2_image: every format the shipped data holds: PNG through libpng, JPEG through its bundled
# stb_image, GIF and BMP through its own readers.
d=$(srcdir libsdl2-image)
cp "$d/SDL_image.h" "$prefix/include/SDL2/" 2>/dev/null || cp "$d/include/SDL_image.h" "$prefix/include/SDL2/"
compile SDL2_image "$sdl2_inc -DLOAD_PNG -DLOAD_JPG -DUSE_STBIMAGE -DLOAD_BMP -DLOAD_GIF" \
  $(find "$d" -maxdepth 2 -name 'IMG*.c' ! -name 'IMG_WIC.c' | sort)

# SDL2_ttf without HarfBuzz.
d=$(srcdir libsdl2-ttf)
cp "$d/SDL_ttf.h" "$prefix/include/SDL2/"
compile SDL2_ttf "$sdl2_inc -I$prefix/include/freetype2 -DTTF_USE_HARFBUZZ=0" "$d/SDL_ttf.c"

# SDL_mixer 1.2 with Debian's patches: WAV, Ogg through libvorbis, MOD through libmodplug. Its
# audio calls are those SDL2 kept from SDL 1.2, so it is built against SDL2 directly.
d=$(srcdir sdl-mixer1.2)
mkdir -p "$prefix/include/SDL12mixer"
cp "$d/SDL_mixer.h" "$prefix/include/SDL12mixer/"
compile SDL_mixer "$sdl2_inc -I$prefix/include/libmodplug -DWAV_MUSIC -DOGG_MUSIC -DMODPLUG_MUSIC -DMODPLUG_STATIC" \
  "$d"/{mixer,music,effects_internal,effect_position,effect_stereoreverse,load_aiff,load_voc,load_ogg,wavestream,music_ogg,dynamic_ogg,music_modplug}.c

# What was built from which source package, for the record.
(cd "$sources" && ls ./*.dsc) >"$work/SOURCES"
rm -rf "$work/obj" "$work/src"
mv "$work" "$root"
touch "$root/.complete"
echo "Built in $(($(date +%s) - started)) s" >&2
for old in "$cache"/web-stack-*; do
  [ -d "$old" ] && [ "$old" != "$root" ] && [ "$old" != "$root.partial" ] && rm -rf "$old"
done
exec 9>&-
echo "$root"
