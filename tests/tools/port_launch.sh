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
mkdir -p "$game/font" "$game/images" "$game/sounds" "$game/music" "$game/libs.aarch64"
cp "$script" "$port/Helixir.sh"
cp "$launcher" "$game/launch.sh"
echo credits >"$game/credits.crd"
echo shipped >"$game/scores.txt"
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
for item in font images sounds music credits.crd; do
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
