# shellcheck shell=bash
# Sourced by every one of the port's checks (check-*.sh): the device roots, the check's scratch
# folder and failure report, waits for its processes, and the one reading of a library's symbol
# versions (tools/port/versions.sh). Sets source_root, the source tree's top folder.
source_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
# shellcheck source=tools/port/versions.sh
source "$source_root/tools/port/versions.sh"

# unpack_into_device ZIP WORK [SUITE [KIND]]: the bare device root of tools/arm-sysroot.sh (KIND
# device, the default: the C library and SDL2 of Debian's SUITE, this machine's by default; gpu:
# with Mesa's GPU drivers as well; made once and cached) linked file by file into WORK/root, so
# nothing of it is written, and the port unpacked into its ports folder. Sets root, ports and
# game_dir.
unpack_into_device() {
  local device
  device=$("$source_root/tools/arm-sysroot.sh" arm64 "${4:-device}" ${3:+"$3"})
  root=$2/root
  cp -al "$device" "$root"
  ports=$root/roms/ports
  mkdir -p "$ports"
  unzip -q "$1" -d "$ports"
  game_dir=$ports/helixir
}

# begin_device_check NAME: the check's scratch folder in $work, removed when the check ends, with
# the launch script it started ($script_pid, once set) stopped. fail MESSAGE then ends the check
# saying what failed, with the port's log.txt from the device once it is unpacked.
begin_device_check() {
  check_name=$1
  work=$(mktemp -d "${TMPDIR:-/tmp}/helixir-$1.XXXXXX")
  script_pid=""
  trap end_device_check EXIT
}
end_device_check() {
  if [ -n "$script_pid" ]; then
    kill "$script_pid" 2>/dev/null
    wait "$script_pid" 2>/dev/null
  fi
  rm -rf "$work"
}
fail() {
  echo "$check_name check: $*" >&2
  [ -n "${game_dir:-}" ] && [ -f "$game_dir/log.txt" ] && sed 's/^/  log: /' "$game_dir/log.txt" >&2
  exit 1
}

# gone_within PID SECONDS: whether the process PID has ended within SECONDS.
gone_within() {
  local _
  for _ in $(seq 1 "$2"); do
    kill -0 "$1" 2>/dev/null || return 0
    sleep 1
  done
  ! kill -0 "$1" 2>/dev/null
}

# script_ended_well WHAT: waits for the launch script ($script_pid) and fails the check, saying
# WHAT, unless it ended with status 0.
script_ended_well() {
  local status=0
  wait "$script_pid" || status=$?
  script_pid=""
  [ "$status" = 0 ] || fail "$1 ended with status $status"
}
