#!/bin/bash
# Starts Helixir on a 64-bit ARM handheld's community firmware. The firmware's port manager, where
# there is one, gives the controller mapping, a sudo wrapper and the exit-hotkey helper; without
# it (or on a machine that is not a handheld) the game runs with plain defaults.
# Everything the game writes stays in helixir/conf/: the table in conf/helixir/scores.txt, the
# settings in conf/helixir/. The log of the last run is helixir/log.txt.

# The port manager's control folder, wherever this firmware keeps it.
controlfolder=""
for dir in "${XDG_DATA_HOME:-$HOME/.local/share}/PortMaster" /opt/system/Tools/PortMaster \
  /opt/tools/PortMaster /roms/ports/PortMaster /storage/roms/ports/PortMaster; do
  if [ -f "$dir/control.txt" ]; then
    controlfolder=$dir
    break
  fi
done
if [ -n "$controlfolder" ]; then
  # shellcheck disable=SC1091 # the firmware's own files
  source "$controlfolder/control.txt"
  # The firmware's own additions to the helpers, where it has any.
  # shellcheck disable=SC1090
  [ -n "${CFW_NAME:-}" ] && [ -f "$controlfolder/mod_${CFW_NAME}.txt" ] && source "$controlfolder/mod_${CFW_NAME}.txt"
  # Sets up the pad: the mapping in sdl_controllerconfig, the exit-hotkey helper in GPTOKEYB.
  declare -F get_controls >/dev/null && get_controls
fi

# The game's folder: beside this script, or where the firmware keeps its ports.
here=$(cd "$(dirname "$0")" && pwd)
GAMEDIR=$here/helixir
if [ ! -d "$GAMEDIR" ] && [ -n "${directory:-}" ] && [ -d "/$directory/ports/helixir" ]; then
  GAMEDIR=/$directory/ports/helixir
fi
cd "$GAMEDIR" || exit 1
exec >"$GAMEDIR/log.txt" 2>&1
echo "Helixir starting in $GAMEDIR ($(date))"

# The player's files stay in the port: the game keeps its table under $XDG_DATA_HOME/helixir and
# its settings under $XDG_CONFIG_HOME/helixir.
export XDG_DATA_HOME=$GAMEDIR/conf
export XDG_CONFIG_HOME=$GAMEDIR/conf

export LD_LIBRARY_PATH="$GAMEDIR/libs.aarch64${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
# The pad in SDL's game-controller layout, with the firmware's mapping of the built-in controls.
export SDL_GAMECONTROLLERCONFIG="${sdl_controllerconfig:-${SDL_GAMECONTROLLERCONFIG:-}}"
export SDL12COMPAT_USE_GAME_CONTROLLERS=1
# The 320x240 picture fills the screen with its aspect kept, every pixel a sharp square.
export SDL12COMPAT_SCALE_METHOD=nearest

# The firmware's helper ends the game by its process name when the exit hotkey is pressed.
helper=""
if [ -n "${GPTOKEYB:-}" ]; then
  ${ESUDO:-} chmod 666 /dev/uinput 2>/dev/null
  $GPTOKEYB "helixir.aarch64" &
  helper=$!
fi

# The game is found by name, last on the search path: its own binary in this folder.
PATH="$PATH:$GAMEDIR"
binary=$(command -v helixir.aarch64) || { echo "Helixir: no helixir.aarch64 in $GAMEDIR"; exit 1; }
# A signal to this script is passed on to the game, which then ends as if the player had quit:
# a name being entered is stored, a table being saved is finished. One that comes before the game
# has started is passed on as soon as it has.
game=""
stop=""
trap 'stop=1; [ -n "$game" ] && kill -TERM "$game" 2>/dev/null' TERM INT HUP
# The desktop's launcher sets up the game's working folder, conf/helixir, and starts the game
# there in its own place (exec): links to the shipped data (a copy once where the card's file
# system has no links), the player's table copied from the shipped one at the first start, and
# whatever is there already, the player's own or an earlier copy, kept.
bash "$GAMEDIR/launch.sh" "$binary" "$GAMEDIR" --fullscreen &
game=$!
[ -n "$stop" ] && kill -TERM "$game" 2>/dev/null
while :; do
  wait "$game"
  status=$?
  kill -0 "$game" 2>/dev/null || break
done
trap - TERM INT HUP
echo "Helixir ended with status $status"

[ -n "$helper" ] && kill "$helper" 2>/dev/null
declare -F pm_finish >/dev/null && pm_finish
exit "$status"
