#!/usr/bin/env bash
# Builds the port's own SDL_mixer 1.2 and its MOD player, libmikmod, for arm64 from Debian's source
# packages of the versions in the arm64 sysroot (tools/arm-sysroot.sh), once per machine, and
# prints the folder that holds libSDL_mixer-1.2.so.0 and libmikmod.so.3.
#
# Debian links SDL_mixer with FluidSynth, a MIDI synthesiser, and libmikmod with its PulseAudio,
# OpenAL and SDL output drivers. The game plays WAV, MOD, XM and Ogg Vorbis, never MIDI, and
# SDL_mixer hands libmikmod its silent driver and plays the mixed sound through SDL itself: those
# links only bring along sound servers, D-Bus, X11 and ALSA, which belong to the firmware and its
# own configuration. These builds leave them out and are Debian's otherwise (the same sources,
# patches, compiler flags and options), so every sound decodes to the same samples
# (tests/port/check-sounds.sh compares them).
#
# The folder's name carries a hash of the sysroot's and of this script, so it is made again only
# when either changes; every clone and build folder on the machine shares it.
# Environment: HELIXIR_ARM_SYSROOT_CACHE  where it is kept, beside the roots
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../packages.sh"
helixir_ensure_packages g++-aarch64-linux-gnu dpkg-dev autoconf automake libtool pkg-config make \
  libsdl1.2-compat-dev >&2

sysroot=$("$here/../arm-sysroot.sh" arm64)
triplet=aarch64-linux-gnu
cache=${HELIXIR_ARM_SYSROOT_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/helixir}
key=$( (echo "$sysroot"; cat "$0") | sha256sum | cut -c1-16)
out=$cache/arm64-sound-libs-$key

# The source version of the Debian package that brought a library into the sysroot (a rebuild's
# "+bN" belongs to the binary only).
version_of() {
  zcat "$sysroot/usr/share/doc/$1/changelog.Debian.gz" | sed -n '1s/.*(\(.*\)).*/\1/p'
}

build() {
  local work=$1 mixer_version mikmod_version stage lib
  mixer_version=$(version_of libsdl-mixer1.2)
  mikmod_version=$(version_of libmikmod3)
  echo "Building SDL_mixer $mixer_version and libmikmod $mikmod_version for arm64 (once, a few minutes)..." >&2
  helixir_ensure_deb_src bookworm
  (cd "$work" && apt-get source --download-only -qq "sdl-mixer1.2=$mixer_version" "libmikmod=$mikmod_version" >&2)
  (cd "$work" && dpkg-source -x ./sdl-mixer1.2_*.dsc mixer && dpkg-source -x ./libmikmod_*.dsc mikmod) >/dev/null

  stage=$work/stage
  export PKG_CONFIG_SYSROOT_DIR=$sysroot
  export PKG_CONFIG_LIBDIR=$sysroot/usr/lib/$triplet/pkgconfig:$sysroot/usr/share/pkgconfig
  export CC="$triplet-gcc --sysroot=$sysroot"
  local configure=(--host="$triplet" --build="$(dpkg-architecture -qDEB_BUILD_GNU_TYPE)" --prefix=/usr
    --libdir="/usr/lib/$triplet" --disable-dependency-tracking --disable-silent-rules
    --disable-static)
  # Debian's compiler and linker flags for arm64, with each package's own additions.
  flags() { dpkg-architecture -a arm64 -c dpkg-buildflags --get "$1"; }

  # libmikmod: Debian's configuration less the output drivers that link a sound library.
  (
    cd "$work/mikmod"
    export DEB_BUILD_MAINT_OPTIONS=hardening=-fortify
    CFLAGS=$(flags CFLAGS) CPPFLAGS=$(flags CPPFLAGS) LDFLAGS=$(flags LDFLAGS) \
      ./configure "${configure[@]}" --disable-esd --disable-alsa --disable-pulseaudio \
      --disable-openal --disable-sdl --disable-doc >&2
    make -j"$(nproc)" >&2
    make install DESTDIR="$stage" >&2
  )

  # SDL_mixer: Debian's configuration less FluidSynth, against SDL 1.2 of the sysroot and the
  # libmikmod above.
  cat >"$work/sdl-config" <<EOF
#!/bin/sh
case \$1 in
  --version) exec pkg-config --modversion sdl ;;
  --cflags) exec pkg-config --cflags sdl ;;
  --libs) exec pkg-config --libs sdl ;;
  --prefix | --exec-prefix) echo "$sysroot/usr" ;;
esac
EOF
  cat >"$work/libmikmod-config" <<EOF
#!/bin/sh
case \$1 in
  --version) echo "${mikmod_version%%-*}" ;;
  --cflags) echo "-I$stage/usr/include" ;;
  --libs) echo "-L$stage/usr/lib/$triplet -lmikmod" ;;
esac
EOF
  chmod +x "$work/sdl-config" "$work/libmikmod-config"
  (
    cd "$work/mixer"
    export DEB_CFLAGS_MAINT_APPEND="-pipe -Wall"
    # (the quotes escaped once more for make's shell, as in Debian's rules file)
    export DEB_CPPFLAGS_MAINT_APPEND='-DMIX_INIT_SOUNDFONT_PATHS=\"/usr/share/sounds/sf3/default-GM.sf3\"'
    export DEB_LDFLAGS_MAINT_APPEND="-Wl,--no-undefined -Wl,-Bsymbolic -Wl,--as-needed"
    # Debian's build finds the MPEG player's macro in libsmpeg-dev; the source carries the same.
    mkdir -p "$work/m4"
    cp acinclude/smpeg.m4 "$work/m4/"
    AUTOMAKE="automake --foreign" autoreconf -fi -I "$work/m4" >&2
    SDL_CONFIG=$work/sdl-config LIBMIKMOD_CONFIG=$work/libmikmod-config \
      CFLAGS=$(flags CFLAGS) CPPFLAGS=$(flags CPPFLAGS) LDFLAGS=$(flags LDFLAGS) \
      ./configure "${configure[@]}" --enable-music-cmd --enable-music-wave --enable-music-mod \
      --enable-music-ogg --disable-music-mp3 --enable-music-mp3-mad-gpl --enable-music-timidity-midi \
      --enable-music-native-midi --disable-music-mod-shared --disable-music-ogg-shared \
      --disable-music-mp3-shared --disable-music-flac-shared --disable-music-fluidsynth-midi >&2
    make -j"$(nproc)" >&2
    make install DESTDIR="$stage" >&2
  )

  # Stripped as Debian's packages strip their libraries (dh_strip).
  mkdir -p "$out.partial"
  for lib in libSDL_mixer-1.2.so.0 libmikmod.so.3; do
    "$triplet-strip" --remove-section=.comment --remove-section=.note --strip-unneeded \
      -o "$out.partial/$lib" "$stage/usr/lib/$triplet/$lib"
  done
  # Neither may link a library that Debian's builds link only for MIDI or a sound server.
  local needs
  for lib in "$out.partial"/*; do
    needs=$("$triplet-readelf" -d "$lib" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
    if grep -E 'fluidsynth|pulse|openal|asound|SDL2' <<<"$needs"; then
      echo "sound-libs.sh: ${lib##*/} still links the above" >&2
      return 1
    fi
  done
}

if [ ! -f "$out/.complete" ]; then
  mkdir -p "$cache"
  # One maker at a time; a second caller waits and then finds the finished folder.
  exec 9>"$cache/arm64-sound-libs.lock"
  flock 9
  if [ ! -f "$out/.complete" ]; then
    rm -rf "$out" "$out.partial"
    work=$(mktemp -d "${TMPDIR:-/tmp}/helixir-sound-libs.XXXXXX")
    trap 'rm -rf "$work"' EXIT
    build "$work"
    mv "$out.partial" "$out"
    touch "$out/.complete"
    rm -rf "$work"
    trap - EXIT
    # Folders of earlier sysroots or builds are no longer used.
    for old in "$cache"/arm64-sound-libs-*; do
      [ -d "$old" ] && [ "$old" != "$out" ] && rm -rf "$old"
    done
  fi
  exec 9>&-
fi
echo "$out"
