#!/usr/bin/env bash
# Runs the port as a bare device would: a minimal arm64 root holding only the C library and SDL2
# (tools/arm-sysroot.sh arm64 device [SUITE]), the zip unpacked into its ports folder, Helixir.sh started
# with SDL's dummy video and audio drivers. This machine cannot start an arm64 program by name, so
# a stand-in named helixir.aarch64, first on PATH, hands the game to qemu-aarch64 with that root;
# the script itself runs as it would on a device. Checks that
#   - the launch script, given the root's C library as the firmware's, starts the game on it;
#   - every library of the game resolves, with the library path the script gives the game, from
#     the root or from the port's libs.aarch64/ (printed); the C++ library from the root where
#     the root's is as new as the port's, from the port's cxx.aarch64/ otherwise;
#   - the libraries SDL2 links, the sound library (ALSA's libasound) among them, are loaded from the
#     root: the port brings no copy of them to shadow the firmware's;
#   - the game keeps running for 20 seconds;
#   - TERM to the game, as the firmware's exit hotkey sends it, ends the script with status 0;
#   - conf/ holds the player's table afterwards;
#   - TERM to the script itself ends the game and the script with status 0;
#   - in the same release's root with Mesa's GPU drivers (tools/arm-sysroot.sh arm64 gpu [SUITE]),
#     with the library path the script gives the game there: the loader lists Mesa's drivers (the
#     GBM driver a handheld's KMS/DRM drawing loads, the DRI drivers, libgallium) with every
#     library found and every symbol version met, and EGL, loaded as SDL2 loads it, initialises
#     Mesa's surfaceless display, whose driver it loads (tests/port/egl-probe.c, in software: qemu
#     has no GPU).
set -euo pipefail
suite=""
if [ "${1:-}" = --suite ]; then
  suite=$2
  shift 2
fi
[ $# = 1 ] || { echo "usage: $0 [--suite SUITE] ZIP" >&2; exit 2; }
zip_file=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/port/device-root.sh
source "$here/device-root.sh"

begin_device_check device

# The device's root with the port unpacked into it.
unpack_into_device "$zip_file" "$work" "$suite"
release=${suite:-$(. /etc/os-release && echo "$VERSION_CODENAME")}
echo "The device's root: Debian $release, C library $(port_newest_version GLIBC "$root/lib/aarch64-linux-gnu/libc.so.6")," \
  "C++ library $(port_newest_version GLIBCXX "$root/usr/lib/aarch64-linux-gnu/libstdc++.so.6" 2>/dev/null || echo none)," \
  "$(zcat "$root/usr/share/doc/libsdl2-2.0-0/changelog.Debian.gz" | sed -n '1s/^libsdl2 (\([^)]*\)).*/SDL2 \1/p')"
[ -x "$ports/Helixir.sh" ] && [ -f "$game_dir/helixir.aarch64" ] || fail "the zip has no Helixir.sh or helixir/helixir.aarch64"

# The stand-in for the kernel's binfmt handler: the same program, under qemu with the root.
mkdir -p "$work/bin" "$work/home"
cat >"$work/bin/helixir.aarch64" <<STANDIN
#!/bin/sh
echo "\$LD_LIBRARY_PATH" >"$work/library-path"
exec env -u LD_LIBRARY_PATH qemu-aarch64 -L "$root" -E LD_LIBRARY_PATH="\$LD_LIBRARY_PATH" \
  -E LD_DEBUG=libs -E LD_DEBUG_OUTPUT="$work/ld" "$game_dir/helixir.aarch64" "\$@"
STANDIN
chmod +x "$work/bin/helixir.aarch64"

# start_port: Helixir.sh in a bare environment, as a firmware's menu starts it, with the root's C
# and C++ libraries named as the firmware's (the script looks for them in / otherwise).
start_port() {
  started=$SECONDS
  (cd "$ports" && exec env -i PATH="$work/bin:/usr/bin:/bin" HOME="$work/home" \
    SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy HELIXIR_FIRMWARE_LIBC="$root/lib/aarch64-linux-gnu/libc.so.6" \
    HELIXIR_FIRMWARE_LIBSTDCXX="$root/usr/lib/aarch64-linux-gnu/libstdc++.so.6" bash ./Helixir.sh) &
  script_pid=$!
  game_pid=""
}
start_port
while [ $((SECONDS - started)) -lt 20 ]; do
  sleep 1
  kill -0 "$script_pid" 2>/dev/null || fail "the script ended after $((SECONDS - started)) s"
  [ -n "$game_pid" ] || game_pid=$(pgrep -P "$script_pid" -x qemu-aarch64 || true)
done
[ -n "$game_pid" ] || fail "no game process under the script"
kill -0 "$game_pid" 2>/dev/null || fail "the game is not running after 20 s"
echo "The game ran for $((SECONDS - started)) s; sending TERM as the exit hotkey does"
kill -TERM "$game_pid"
gone_within "$script_pid" 30 || fail "the script did not end within 30 s of TERM"
script_ended_well "the script"

# Where the loader finds each library the game links with, without running it, with the library
# path the script gave the game.
library_path=$(cat "$work/library-path")
echo "Libraries of helixir.aarch64 on the bare device (port: helixir/libs.aarch64 and cxx.aarch64, root: the device's):"
listing=$(qemu-aarch64 -L "$root" -E LD_LIBRARY_PATH="$library_path" \
  "$root/lib/ld-linux-aarch64.so.1" --list "$game_dir/helixir.aarch64") || fail "the loader could not list the libraries"
bad=0
while read -r name arrow path _; do
  [ "$arrow" = "=>" ] || continue
  case $path in
    "$game_dir/"*) printf '  %-28s port %s\n' "$name" "${path#"$game_dir/"}" ;;
    "$root"/*) printf '  %-28s root %s\n' "$name" "${path#"$root"}" ;; # the loader, started by its path here
    /*) if [ -e "$root$path" ]; then printf '  %-28s root %s\n' "$name" "$path"; else printf '  %-28s NOT IN THE ROOT %s\n' "$name" "$path"; bad=1; fi ;;
    *) printf '  %-28s NOT FOUND\n' "$name"; bad=1 ;;
  esac
done <<<"$listing"
[ "$bad" = 0 ] || fail "a library resolves from neither the root nor libs.aarch64"

# The C++ library: the root's where it is as new as the port's, else the port's.
[ -f "$game_dir/cxx.aarch64/version.txt" ] || fail "the zip has no C++ run-time with its version (helixir/cxx.aarch64)"
port_cxx=$(cat "$game_dir/cxx.aarch64/version.txt")
root_cxx=$(port_newest_version GLIBCXX "$root/usr/lib/aarch64-linux-gnu/libstdc++.so.6" 2>/dev/null || true)
if [ -n "$root_cxx" ] && port_version_le "$port_cxx" "$root_cxx"; then
  if ! grep -q "libstdc++.so.6 => /" <<<"$listing" || grep -q "libstdc++.so.6 => $game_dir/" <<<"$listing"; then
    fail "the root's C++ library ($root_cxx) is as new as the port's ($port_cxx), but the game did not take it"
  fi
  grep -qF "C++ library: the firmware's $root_cxx ($root/" "$game_dir/log.txt" ||
    fail "log.txt does not name the root's C++ library"
else
  grep -q "libstdc++.so.6 => $game_dir/cxx.aarch64/libstdc++.so.6" <<<"$listing" ||
    fail "the root's C++ library (${root_cxx:-none}) is older than the port's ($port_cxx), but the game did not take the port's"
fi

# The libraries the game loaded while it ran, sdl12-compat's SDL2 among them.
echo "Libraries loaded while it ran:"
loaded=$(sed -n 's/.*calling init: //p' "$work"/ld.* | sort -u)
bad=0
while read -r path; do
  [ -n "$path" ] || continue
  case $path in
    "$game_dir/"*) printf '  %-28s port %s\n' "${path##*/}" "${path#"$game_dir/"}" ;;
    *) if [ -e "$root$path" ]; then printf '  %-28s root %s\n' "${path##*/}" "$path"; else printf '  %-28s NOT IN THE ROOT %s\n' "${path##*/}" "$path"; bad=1; fi ;;
  esac
done <<<"$loaded"
[ "$bad" = 0 ] || fail "a loaded library came from neither the root nor the port"
grep -q 'libSDL2-2.0.so.0' <<<"$loaded" || fail "SDL2 was not loaded from the root"
# What the root's SDL2 links, its sound library first, must be the root's own: a copy from the
# port would stand in front of the firmware's, and of its configuration.
sdl2=$(grep -m1 '/libSDL2-2.0.so.0' <<<"$loaded")
sound=$(grep -x '/[^ ]*/libasound.so.2' <<<"$loaded" | grep -v "^$game_dir/" || true)
[ -n "$sound" ] || fail "the game did not load the root's sound library (libasound.so.2)"
while read -r name; do
  if grep -qx "$game_dir/libs.aarch64/$name" <<<"$loaded"; then
    fail "$name, which the root's SDL2 links, was loaded from the port"
  fi
done < <(aarch64-linux-gnu-readelf -d "$root$sdl2" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
echo "The sound library is the root's: $sound"

[ -f "$game_dir/conf/helixir/scores.txt" ] || fail "no table in conf/helixir after the run"
grep -q "Helixir ended with status 0" "$game_dir/log.txt" || fail "log.txt does not record the end"
# The device's C library is as new as the port's: the game ran on it (tests/port/check-route.sh
# proves the other route).
grep -q "^C library: the firmware's [0-9]" "$game_dir/log.txt" || fail "the game did not start on the device's own C library"
sed 's/^/  log.txt: /' "$game_dir/log.txt"

# A firmware may end the script rather than the game: the script passes TERM on to the game,
# which ends as the player's quit does, and the script with it.
echo "Starting again and sending TERM to the script"
rm -f "$work"/ld.*
start_port
while [ -z "$game_pid" ] && [ $((SECONDS - started)) -lt 20 ]; do
  sleep 1
  game_pid=$(pgrep -P "$script_pid" -x qemu-aarch64 || true)
done
[ -n "$game_pid" ] || fail "no game process under the script"
sleep 3
kill -TERM "$script_pid"
gone_within "$game_pid" 30 || fail "the game did not end within 30 s of TERM to the script"
script_ended_well "after TERM to it, the script"
grep -q "Helixir ended with status 0" "$game_dir/log.txt" || fail "log.txt does not record the game's end"

# The GPU driver under the game's library path, in the same release's root with Mesa. The
# stand-in game notes the path the script gives it and ends.
echo "The same with Mesa's GPU drivers in the root (the game's library path from the script):"
rm -rf "$work/root"
unpack_into_device "$zip_file" "$work" "$suite" gpu
cat >"$work/bin/helixir.aarch64" <<STANDIN
#!/bin/sh
echo "\$LD_LIBRARY_PATH" >"$work/library-path"
STANDIN
rm -f "$work/library-path"
start_port
script_ended_well "with the stand-in game, the script"
library_path=$(cat "$work/library-path")
grep '^C++ library' "$game_dir/log.txt" | sed 's/^/  log.txt: /'
echo "  the game's library path: ${library_path//$game_dir/helixir}"
lib=/usr/lib/aarch64-linux-gnu
drivers=()
for driver in "$root$lib"/gbm/*.so "$root$lib"/libgallium*.so "$root$lib/dri/kms_swrast_dri.so" "$root$lib/libEGL_mesa.so.0"; do
  [ -e "$driver" ] && drivers+=("$driver")
done
grep -q "/dri/kms_swrast_dri.so" <<<"${drivers[*]}" || fail "the root has no Mesa DRI driver"
for driver in "${drivers[@]}"; do
  said=$(qemu-aarch64 -L "$root" -E LD_LIBRARY_PATH="$library_path" "$root/lib/ld-linux-aarch64.so.1" --list "$driver" 2>&1) ||
    { echo "$said" | grep -v '=>' >&2; fail "the loader cannot load ${driver#"$root"} with the game's library path"; }
  ! grep -q "not found" <<<"$said" || { echo "$said" >&2; fail "${driver#"$root"}: a library is missing"; }
  printf '  %-44s loads (%s libraries, %s of them the port'"'"'s)\n' "${driver#"$root$lib/"}" \
    "$(grep -c '=>' <<<"$said")" "$(grep -c "=> $game_dir/" <<<"$said" || true)"
done
# EGL as SDL2 loads it, on Mesa's surfaceless display, in software.
sysroot=$("$source_root/tools/arm-sysroot.sh" arm64)
aarch64-linux-gnu-gcc --sysroot="$sysroot" -std=c99 -O2 -Wall -Wextra -Werror -o "$work/egl-probe" "$here/egl-probe.c"
said=$(qemu-aarch64 -L "$root" -E LD_LIBRARY_PATH="$library_path" -E LIBGL_ALWAYS_SOFTWARE=1 \
  -E LD_DEBUG=libs -E LD_DEBUG_OUTPUT="$work/egl" "$work/egl-probe" 2>&1) ||
  { echo "$said" >&2; grep -h "fatal\|cannot\|not found" "$work"/egl.* >&2; fail "EGL did not start Mesa's driver with the game's library path"; }
driver=$(sed -n 's/.*calling init: //p' "$work"/egl.* | grep -E '/(libgallium[^/]*|dri/[^/]*_dri)\.so$' | head -n 1)
[ -n "$driver" ] || fail "EGL started without loading Mesa's driver"
cxx=$(sed -n 's/.*calling init: //p' "$work"/egl.* | grep -m1 '/libstdc++.so.6$')
echo "  EGL: $said; Mesa's driver $driver loaded, the C++ library ${cxx//$game_dir/helixir}"
echo "Bare-device check passed: status 0 after TERM to the game and to the script, table in conf/, the GPU driver loads"
