#!/usr/bin/env bash
# Runs the port as a bare device would: a minimal arm64 root holding only the C library and SDL2
# (tools/arm-sysroot.sh arm64 device [SUITE]), the zip unpacked into its ports folder, Helixir.sh started
# with SDL's dummy video and audio drivers. This machine cannot start an arm64 program by name, so
# a stand-in named helixir.aarch64, first on PATH, hands the game to qemu-aarch64 with that root;
# the script itself runs as it would on a device. Checks that
#   - every library of the game resolves from the root or from the port's libs.aarch64/ (printed);
#   - the launch script, given the root's C library as the firmware's, starts the game on it;
#   - the libraries SDL2 links, the sound library (ALSA's libasound) among them, are loaded from the
#     root: the port brings no copy of them to shadow the firmware's;
#   - the game keeps running for 20 seconds;
#   - TERM to the game, as the firmware's exit hotkey sends it, ends the script with status 0;
#   - conf/ holds the player's table afterwards;
#   - TERM to the script itself ends the game and the script with status 0.
# Usage: tools/port/check-device.sh [--suite SUITE] ZIP
#   --suite  the Debian release that stands in for the firmware (default: this machine's; trixie
#            for a firmware with a newer C library and SDL2)
set -euo pipefail
suite=""
if [ "${1:-}" = --suite ]; then
  suite=$2
  shift 2
fi
[ $# = 1 ] || { echo "usage: $0 [--suite SUITE] ZIP" >&2; exit 2; }
zip_file=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/device-root.sh"

begin_device_check device

# The device's root with the port unpacked into it.
unpack_into_device "$zip_file" "$work" "$suite"
echo "The device's root: Debian ${suite:-$(. /etc/os-release && echo "$VERSION_CODENAME")}," \
  "$(zcat "$root/usr/share/doc/libc6/changelog.Debian.gz" | sed -n '1s/^glibc (\([^)]*\)).*/C library \1/p')," \
  "$(zcat "$root/usr/share/doc/libsdl2-2.0-0/changelog.Debian.gz" | sed -n '1s/^libsdl2 (\([^)]*\)).*/SDL2 \1/p')"
[ -x "$ports/Helixir.sh" ] && [ -f "$game_dir/helixir.aarch64" ] || fail "the zip has no Helixir.sh or helixir/helixir.aarch64"

# Where the loader finds each library the game links with, without running it.
echo "Libraries of helixir.aarch64 on the bare device (port: helixir/libs.aarch64, root: the device's):"
listing=$(qemu-aarch64 -L "$root" -E LD_LIBRARY_PATH="$game_dir/libs.aarch64" \
  "$root/lib/ld-linux-aarch64.so.1" --list "$game_dir/helixir.aarch64") || fail "the loader could not list the libraries"
bad=0
while read -r name arrow path _; do
  [ "$arrow" = "=>" ] || continue
  case $path in
    "$game_dir/libs.aarch64/"*) printf '  %-28s port\n' "$name" ;;
    "$root"/*) printf '  %-28s root %s\n' "$name" "${path#"$root"}" ;; # the loader, started by its path here
    /*) if [ -e "$root$path" ]; then printf '  %-28s root %s\n' "$name" "$path"; else printf '  %-28s NOT IN THE ROOT %s\n' "$name" "$path"; bad=1; fi ;;
    *) printf '  %-28s NOT FOUND\n' "$name"; bad=1 ;;
  esac
done <<<"$listing"
[ "$bad" = 0 ] || fail "a library resolves from neither the root nor libs.aarch64"

# The stand-in for the kernel's binfmt handler: the same program, under qemu with the root.
mkdir -p "$work/bin" "$work/home"
cat >"$work/bin/helixir.aarch64" <<STANDIN
#!/bin/sh
exec env -u LD_LIBRARY_PATH qemu-aarch64 -L "$root" -E LD_LIBRARY_PATH="\$LD_LIBRARY_PATH" \
  -E LD_DEBUG=libs -E LD_DEBUG_OUTPUT="$work/ld" "$game_dir/helixir.aarch64" "\$@"
STANDIN
chmod +x "$work/bin/helixir.aarch64"

# start_port: Helixir.sh in a bare environment, as a firmware's menu starts it.
start_port() {
  started=$SECONDS
  (cd "$ports" && exec env -i PATH="$work/bin:/usr/bin:/bin" HOME="$work/home" \
    SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy HELIXIR_FIRMWARE_LIBC="$root/lib/aarch64-linux-gnu/libc.so.6" \
    bash ./Helixir.sh) &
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

# The libraries the game loaded while it ran, sdl12-compat's SDL2 among them.
echo "Libraries loaded while it ran:"
loaded=$(sed -n 's/.*calling init: //p' "$work"/ld.* | sort -u)
bad=0
while read -r path; do
  [ -n "$path" ] || continue
  case $path in
    "$game_dir/libs.aarch64/"*) printf '  %-28s port\n' "${path##*/}" ;;
    *) if [ -e "$root$path" ]; then printf '  %-28s root %s\n' "${path##*/}" "$path"; else printf '  %-28s NOT IN THE ROOT %s\n' "${path##*/}" "$path"; bad=1; fi ;;
  esac
done <<<"$loaded"
[ "$bad" = 0 ] || fail "a loaded library came from neither the root nor libs.aarch64"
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
# The device's C library is as new as the port's: the game ran on it (tools/port/check-route.sh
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
echo "Bare-device check passed: status 0 after TERM to the game and to the script, table in conf/"
