# Sourced by the port's checks (check-device.sh, check-signals.sh).
#
# unpack_into_device ZIP WORK [SUITE]: the bare device root of tools/arm-sysroot.sh (the C library
# and SDL2 of Debian's SUITE, this machine's by default; made once and cached) linked file by file
# into WORK/root, so nothing of it is written, and the port unpacked into its ports folder. Sets
# root, ports and game_dir.
unpack_into_device() {
  local device
  device=$("$(dirname "${BASH_SOURCE[0]}")/../arm-sysroot.sh" arm64 device ${3:+"$3"})
  root=$2/root
  cp -al "$device" "$root"
  ports=$root/roms/ports
  mkdir -p "$ports"
  unzip -q "$1" -d "$ports"
  game_dir=$ports/helixir
}
