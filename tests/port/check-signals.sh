#!/usr/bin/env bash
# The port's own game keeps a score whatever signal ends it: the arm64 game of the zip, under
# qemu-aarch64 in a bare device's root (tools/arm-sysroot.sh arm64 device: the C library and
# SDL2, which brings the X11 libraries SDL2 loads) with the port's libs.aarch64/, plays in a
# window under Xvfb to its name entry, and is sent TERM there (as the firmware's exit hotkey
# does), then TERM again while a store waits for another copy's lock. The cases, their checks
# (stored entry, status 0, no temporary file) and the key presses are those of the x86 window
# test tests/e2e/signals_in_name_entry.sh, which this runs with a stand-in that hands the game
# to qemu.
# Usage: tests/port/check-signals.sh ZIP SCORES_TOOL [SHOTS_DIR]
#   SCORES_TOOL: a helixir_credits of this machine (it prints the table that the game wrote).
set -euo pipefail
zip_file=$(realpath "$1")
scores_tool=$(realpath "$2")
[ -x "$scores_tool" ] || { echo "check-signals: no program $2" >&2; exit 2; }
shots=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/port/device-root.sh
source "$here/device-root.sh"

# Ended early (an interrupt, a time limit), the check ends the window test too (script_pid), whose
# own clean-up stops the X server and the game.
begin_device_check signals

# The device's root with the port unpacked into it.
unpack_into_device "$zip_file" "$work"

# The stand-in for the kernel's binfmt handler: exec keeps the process id that the test signals.
# The library path is the one Helixir.sh gives the game in this root, which has no C++ library:
# the port's libs.aarch64 and its C++ run-time, cxx.aarch64.
cat >"$work/helixir.aarch64" <<STANDIN
#!/bin/sh
exec env -u LD_LIBRARY_PATH qemu-aarch64 -L "$root" -E LD_LIBRARY_PATH="$game_dir/libs.aarch64:$game_dir/cxx.aarch64" \
  "$game_dir/helixir.aarch64" "\$@"
STANDIN
chmod +x "$work/helixir.aarch64"

# A 320x240 window: sdl12-compat's software 3x scaling of every frame is slow under qemu and
# tested on x86.
export SDL12COMPAT_WINDOW_SCALING=1
# The handheld's game reads no settings file, so it has no world table to keep a game for.
export HELIXIR_SIGNAL_WORLD=0
export HELIXIR_SIGNAL_CASES="TERM|name entry|BB;TERM|a store waiting for the lock|BBB"
"$source_root/tests/e2e/signals_in_name_entry.sh" "$work/helixir.aarch64" "$game_dir" "$scores_tool" \
  "${shots:-$work/shots}" &
script_pid=$!
status=0
wait "$script_pid" || status=$?
script_pid=""
exit "$status"
