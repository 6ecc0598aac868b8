#!/usr/bin/env bash
# The port's launch script, with a stand-in game that records how it was started: with no
# firmware files it runs on plain defaults; with a port manager's control folder it takes the
# pad's mapping, starts and ends the exit-hotkey helper and calls the manager's clean-up; the
# player's files stay in conf/; the game's status is the script's; a signal to the script
# reaches the game.
# Usage: port_launch.sh HELIXIR_SH LAUNCH_SH (the port's script and the launcher it packs)
set -u
script=$1
launcher=$2
# The shipped items of the given kinds, from the list the launcher reads (data/shipped.txt).
list=$(cd "$(dirname "$launcher")/../data" && pwd)/shipped.txt
shipped() { awk -v kinds=" $* " '$1 !~ /^#/ && index(kinds, " " $2 " ") { print $1 }' "$list"; }
work=$(mktemp -d)
# Stand-ins a broken script left running are ended by the process ids they wrote.
cleanup() {
  cat "$work"/*.pid 2>/dev/null | xargs -r kill 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

port=$work/ports
game=$port/helixir
mkdir -p "$game/libs.aarch64"
cp "$script" "$port/Helixir.sh"
cp "$launcher" "$game/launch.sh"
# The shipped items as stand-ins: an empty folder or a file holding its name; the list beside them.
for item in $(shipped link copy); do
  if [ -d "${list%/*}/$item" ]; then mkdir "$game/$item"; else echo "$item" >"$game/$item"; fi
done
echo shipped >"$game/scores.txt"
cp "$list" "$game/shipped.txt"
# The stand-in game: writes what it saw, then ends with $GAME_STATUS, or waits for TERM when
# GAME_WAITS is set. With HELPER_READY it first waits for that file, which the stand-in helper
# makes once it has noted its arguments and can be ended: the script ends the helper as soon as
# the game ends, and a game quicker than the helper would leave nothing to check.
cat >"$game/helixir.aarch64" <<'GAME'
#!/bin/bash
echo $$ >"$RECORD.pid"
if [ -n "${HELPER_READY:-}" ]; then
  for _ in $(seq 1 300); do [ -e "$HELPER_READY" ] && break; sleep 0.1; done
fi
[ -n "${GAME_WAITS:-}" ] && trap 'echo TERM >>"$RECORD"; exit 0' TERM
{
  echo "cwd=$PWD"
  echo "args=$*"
  echo "data=$XDG_DATA_HOME"
  echo "config=$XDG_CONFIG_HOME"
  echo "libs=${LD_LIBRARY_PATH%%:*}"
  echo "path=$LD_LIBRARY_PATH"
  echo "pad=$SDL_GAMECONTROLLERCONFIG"
  echo "controllers=$SDL12COMPAT_USE_GAME_CONTROLLERS"
} >"$RECORD"
if [ -n "${GAME_WAITS:-}" ]; then
  while :; do sleep 0.1; done
fi
exit "${GAME_STATUS:-0}"
GAME
chmod +x "$game/helixir.aarch64"
record=$work/game
firmware=$work/no-firmware

# run [ENV...]: the script as the firmware starts it, with a clean environment.
run() {
  env -i PATH=/usr/bin:/bin HOME="$work/home" XDG_DATA_HOME="$firmware" RECORD="$record" "$@" \
    bash "$port/Helixir.sh"
}
seen() { grep -qxF "$1" "$record" 2>/dev/null; }

# No firmware files: plain defaults, the player's files in conf/.
run || fail "the script failed without firmware files"
seen "cwd=$game/conf/helixir" || fail "the game did not run in conf/helixir: $(cat "$record")"
seen "data=$game/conf" || fail "XDG_DATA_HOME is not conf/"
seen "config=$game/conf" || fail "XDG_CONFIG_HOME is not conf/"
seen "libs=$game/libs.aarch64" || fail "libs.aarch64 is not first on LD_LIBRARY_PATH"
seen "controllers=1" || fail "the game-controller layout is not asked for"
for item in $(shipped link); do
  [ -e "$game/conf/helixir/$item" ] || fail "$item is not reachable from conf/helixir"
done
[ "$(cat "$game/conf/helixir/scores.txt")" = shipped ] || fail "the shipped table was not copied"
grep -q "ended with status 0" "$game/log.txt" || fail "log.txt does not record the end"

# The player's table survives the next start; the game's status is the script's.
echo mine >"$game/conf/helixir/scores.txt"
run GAME_STATUS=3
status=$?
[ "$status" = 3 ] || fail "the script ended with $status for a game that ended with 3"
[ "$(cat "$game/conf/helixir/scores.txt")" = mine ] || fail "the player's table was replaced"

# A port manager: its mapping reaches the game, its helper runs while the game does and is
# ended afterwards, its clean-up is called.
firmware=$work/firmware
mkdir -p "$firmware/PortMaster"
cat >"$work/helper" <<HELPER
#!/bin/bash
trap 'echo ended >"$work/helper-ended"; exit 0' TERM
echo \$\$ >"$work/helper.pid"
echo "\$*" >"$work/helper-args"
: >"$work/helper-ready"
while :; do sleep 0.1; done
HELPER
chmod +x "$work/helper"
cat >"$firmware/PortMaster/control.txt" <<CONTROL
get_controls() { sdl_controllerconfig="the-firmware-mapping"; GPTOKEYB="$work/helper"; }
pm_finish() { echo finished >"$work/finished"; }
CONTROL
run HELPER_READY="$work/helper-ready" || fail "the script failed with a port manager"
seen "pad=the-firmware-mapping" || fail "the firmware's mapping did not reach the game: $(cat "$record")"
[ "$(cat "$work/helper-args" 2>/dev/null)" = helixir.aarch64 ] || fail "the helper was not started for helixir.aarch64"
for _ in $(seq 1 300); do [ -e "$work/helper-ended" ] && break; sleep 0.1; done
[ -e "$work/helper-ended" ] || fail "the helper was not ended after the game"
[ -e "$work/finished" ] || fail "the port manager's clean-up was not called"

# The port's libraries are the game's alone: a dynamically linked C++ helper of the firmware
# runs although libs.aarch64 holds a libstdc++.so.6 that needs a newer C library than this
# machine's (as the port's needs a newer one than a firmware with glibc 2.31 has).
compiler=$(command -v g++ || command -v c++) || fail "no C++ compiler for the stand-in helper"
mkdir -p "$work/cxx"
cat >"$work/cxx/helper.cpp" <<'HELPER'
#include <csignal>
#include <fstream>
#include <string>
#include <unistd.h>
static volatile std::sig_atomic_t ended = 0;
int main(int argc, char **argv) {
  std::signal(SIGTERM, [](int) { ended = 1; });
  const std::string dir = std::getenv("HELPER_DIR");
  std::ofstream(dir + "/helper-args") << (argc > 1 ? argv[1] : "") << "\n";
  std::ofstream(dir + "/helper-ready") << "";
  while (!ended) pause();
  std::ofstream(dir + "/helper-ended") << "ended\n";
}
HELPER
"$compiler" -O0 -o "$work/cxx/helper" "$work/cxx/helper.cpp" || fail "the stand-in helper did not build"
# The stand-in C++ library: it needs GLIBC_2.99 of libc.so.6, which the loader refuses here.
echo 'GLIBC_2.99 { global: gnu_get_libc_version; local: *; };' >"$work/cxx/libc.map"
echo 'const char *gnu_get_libc_version(void) { return ""; }' >"$work/cxx/libc.c"
echo 'const char *gnu_get_libc_version(void); const char *f(void) { return gnu_get_libc_version(); }' >"$work/cxx/cxx.c"
if ! cc -shared -nostdlib -fPIC -Wl,-soname,libc.so.6 -Wl,--version-script="$work/cxx/libc.map" \
  -o "$work/cxx/libc.so.6" "$work/cxx/libc.c" ||
  ! cc -shared -nostdlib -fPIC -Wl,-soname,libstdc++.so.6 -Wl,--no-as-needed \
    -o "$game/libs.aarch64/libstdc++.so.6" "$work/cxx/cxx.c" "$work/cxx/libc.so.6"; then
  fail "the stand-in C++ library did not build"
fi
LD_LIBRARY_PATH=$game/libs.aarch64 "$work/cxx/helper" 2>/dev/null &&
  fail "the stand-in helper runs with the stand-in C++ library first"
rm -f "$work/helper-args" "$work/helper-ready" "$work/helper-ended"
cat >"$firmware/PortMaster/control.txt" <<CONTROL
get_controls() { GPTOKEYB="$work/cxx/helper"; }
CONTROL
run HELPER_DIR="$work" HELPER_READY="$work/helper-ready" || fail "the script failed with a C++ helper"
[ "$(cat "$work/helper-args" 2>/dev/null)" = helixir.aarch64 ] ||
  fail "the firmware's C++ helper did not run: $(grep -m1 'not found' "$game/log.txt")"
seen "libs=$game/libs.aarch64" || fail "libs.aarch64 is not first on the game's LD_LIBRARY_PATH"
for _ in $(seq 1 300); do [ -e "$work/helper-ended" ] && break; sleep 0.1; done
[ -e "$work/helper-ended" ] || fail "the C++ helper was not ended after the game"
rm -f "$game/libs.aarch64/libstdc++.so.6"
rm -rf "$firmware/PortMaster"

# The C++ library (the port's in cxx.aarch64, version 3.4.30): the firmware's where it is at
# least as new, the port's after libs.aarch64 where the firmware's is older or cannot be told.
# A firmware C++ library named by a missing file is looked for beside the firmware's C library.
# The firmware's file | its version | the route | the log's line.
mkdir -p "$game/cxx.aarch64" "$work/fw"
echo 3.4.30 >"$game/cxx.aarch64/version.txt"
: >"$game/cxx.aarch64/libstdc++.so.6"
printf 'GLIBC_2.17\nGLIBC_2.36\n' >"$work/fw/libc.so.6"
cxx_cases=(
  "$work/fw/newer|3.4.31|firmware|C++ library: the firmware's 3.4.31 ($work/fw/newer)"
  "$work/fw/same|3.4.30|firmware|C++ library: the firmware's 3.4.30 ($work/fw/same)"
  "$work/fw/older|3.4.28|port|C++ library: the port's own 3.4.30 (the firmware's $work/fw/older is 3.4.28)"
  "$work/fw/unreadable||port|C++ library: the port's own 3.4.30 (the firmware's cannot be told from '$work/fw/unreadable')"
  "$work/fw/missing|3.4.32|firmware|C++ library: the firmware's 3.4.32 ($work/fw/libstdc++.so.6)"
  "$work/fw/none|none|port|C++ library: the port's own 3.4.30 (the firmware has no libstdc++.so.6)"
)
for case in "${cxx_cases[@]}"; do
  IFS='|' read -r file version route line <<<"$case"
  target=$file
  [ "${file##*/}" = missing ] && target=$work/fw/libstdc++.so.6
  if [ "$version" = none ]; then
    target=$work/fw/unused
  elif [ -n "$version" ]; then
    printf 'GLIBCXX_3.4\nGLIBCXX_%s\nGLIBCXX_DEBUG_MESSAGE_LENGTH CXXABI_1.3.15\n' "$version" >"$target"
  else
    echo "not a C++ library" >"$target"
  fi
  rm -f "$record"
  run HELIXIR_FIRMWARE_LIBC="$work/fw/libc.so.6" HELIXIR_FIRMWARE_LIBSTDCXX="$file" LD_LIBRARY_PATH=/firmware/libs ||
    fail "$file: the script failed"
  grep -qxF "$line" "$game/log.txt" || fail "$file: log.txt lacks '$line': $(grep 'C++' "$game/log.txt")"
  if [ "$route" = port ]; then
    expected="$game/libs.aarch64:$game/cxx.aarch64:/firmware/libs"
  else
    expected="$game/libs.aarch64:/firmware/libs"
  fi
  grep -qxF "path=$expected" "$record" || fail "$file: the game's library path is not $expected: $(grep path= "$record")"
  rm -f "$target"
done
rm -rf "$game/cxx.aarch64"

# A firmware C library named by a missing file: the usual places are searched.
run HELIXIR_FIRMWARE_LIBC="$work/no-such/libc.so.6" || fail "the script failed with a missing C library"
grep -qxF "Helixir: no file $work/no-such/libc.so.6; looking for libc.so.6 in the usual places" "$game/log.txt" ||
  fail "a missing firmware C library was not looked for in the usual places"
grep -qF "'$work/no-such/libc.so.6'" "$game/log.txt" && fail "the missing file was taken as the firmware's C library"

# A read-only card: the log goes to the temporary folder, and the script says where.
mkdir -p "$work/tmp"
if unshare -rm true 2>/dev/null; then
  # The port's folder mounted read-only in a namespace of the script's own.
  readonly_run() {
    # shellcheck disable=SC2016 # expanded by the inner shell
    unshare -rm bash -c 'mount --bind "$1" "$1" && mount -o remount,ro,bind "$1" "$1" && shift && exec "$@"' \
      _ "$port" env -i PATH=/usr/bin:/bin HOME="$work/home" XDG_DATA_HOME="$firmware" RECORD="$record" \
      TMPDIR="$work/tmp" bash "$port/Helixir.sh"
  }
else
  # Where no namespace can be made, a log.txt that cannot be opened for writing stands in.
  readonly_run() {
    rm -f "$game/log.txt"
    mkdir "$game/log.txt"
    env -i PATH=/usr/bin:/bin HOME="$work/home" XDG_DATA_HOME="$firmware" RECORD="$record" \
      TMPDIR="$work/tmp" bash "$port/Helixir.sh"
    rmdir "$game/log.txt"
  }
fi
said=$(readonly_run 2>&1 >/dev/null)
grep -qxF "Helixir: $game/log.txt cannot be written (a read-only card?); the log is $work/tmp/helixir-log.txt" <<<"$said" ||
  fail "the script did not say where the log went: $said"
grep -q "^Helixir starting in $game" "$work/tmp/helixir-log.txt" 2>/dev/null || fail "no log in $work/tmp/helixir-log.txt"

# TERM to the script reaches the game, which ends as on the player's quit.
rm -f "$record"
run GAME_WAITS=1 &
runner=$!
for _ in $(seq 1 300); do [ -s "$record" ] && break; sleep 0.1; done
script_pid=$(pgrep -P "$runner" -x bash || echo "$runner")
kill -TERM "$script_pid"
wait "$runner"
status=$?
[ "$status" = 0 ] || fail "the script ended with $status after TERM"
grep -qx TERM "$record" || fail "the game did not get the TERM sent to the script"

[ "$failures" = 0 ] && echo "port launch script: all checks passed"
exit $((failures > 0))
