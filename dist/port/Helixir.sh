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

# The C library the game runs on. Where the firmware's is older than the one the port brings
# (helixir/libc.aarch64/, its version in version.txt), the game starts through the port's own
# loader, with the port's C library first on the library path: the firmware's SDL2 and the
# libraries it loads, built for the older one, run on it as well. Otherwise it starts on the
# firmware's own, which newer firmware libraries need. The firmware's version is the newest
# GLIBC_ version its libc.so.6 defines, read from the file itself (firmware may have no ldd or
# getconf): where that is at least the port's, it defines every version the port's files need.
# HELIXIR_FIRMWARE_LIBC names that file where it is not in one of the usual places.
# glibc_version FILE: that version as MAJOR.MINOR, or nothing.
glibc_version() {
  local name version this_major this_minor newest="" major=0 minor=0
  [ -f "$1" ] && [ -r "$1" ] || return 0
  for name in $(tr -cs 'A-Z0-9_.' '\n' <"$1" | grep -E '^GLIBC_[0-9]{1,3}\.[0-9]{1,3}(\.[0-9]{1,3})?$'); do
    version=${name#GLIBC_}
    this_major=$((10#${version%%.*}))
    version=${version#*.}
    this_minor=$((10#${version%%.*}))
    if [ -z "$newest" ] || [ "$this_major" -gt "$major" ] ||
      { [ "$this_major" -eq "$major" ] && [ "$this_minor" -gt "$minor" ]; }; then
      major=$this_major
      minor=$this_minor
      newest=$major.$minor
    fi
  done
  echo "$newest"
}
firmware_libc=${HELIXIR_FIRMWARE_LIBC:-}
if [ -z "$firmware_libc" ]; then
  for file in /lib/aarch64-linux-gnu/libc.so.6 /usr/lib/aarch64-linux-gnu/libc.so.6 /lib64/libc.so.6 \
    /usr/lib64/libc.so.6 /lib/libc.so.6 /usr/lib/libc.so.6; do
    [ -f "$file" ] && { firmware_libc=$file; break; }
  done
fi
firmware_version=$(glibc_version "$firmware_libc")
port_version=""
[ -f "$GAMEDIR/libc.aarch64/version.txt" ] && read -r port_version <"$GAMEDIR/libc.aarch64/version.txt"
[[ $port_version =~ ^[0-9]{1,3}\.[0-9]{1,3}$ ]] || port_version=""
own_libc=""
if [ -z "$port_version" ] || [ ! -x "$GAMEDIR/libc.aarch64/helixir.aarch64" ]; then
  echo "C library: the firmware's (the port brings none)"
elif [ -z "$firmware_version" ]; then
  echo "C library: the firmware's (its version cannot be told from '${firmware_libc:-no libc.so.6 found}')"
elif [ "${firmware_version%%.*}" -lt "${port_version%%.*}" ] ||
  { [ "${firmware_version%%.*}" -eq "${port_version%%.*}" ] && [ "${firmware_version#*.}" -lt "${port_version#*.}" ]; }; then
  own_libc=1
  echo "C library: the port's own $port_version (the firmware's $firmware_libc is $firmware_version)"
else
  echo "C library: the firmware's $firmware_version ($firmware_libc)"
fi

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
if [ -n "$own_libc" ]; then
  # The port's loader is named helixir.aarch64, so the game's process has that name too; it
  # searches the port's C library first, then the firmware's library path and the folder of
  # its C library (the firmware's ld.so.cache and the usual folders after them).
  library_path=$GAMEDIR/libc.aarch64:$LD_LIBRARY_PATH
  case ${firmware_libc%/*} in
    /lib/aarch64-linux-gnu | /usr/lib/aarch64-linux-gnu | /lib | /usr/lib) ;;
    *) library_path=$library_path:${firmware_libc%/*} ;;
  esac
  bash "$GAMEDIR/launch.sh" "$GAMEDIR/libc.aarch64/helixir.aarch64" "$GAMEDIR" \
    --library-path "$library_path" --argv0 "$GAMEDIR/helixir.aarch64" "$GAMEDIR/helixir.aarch64" --fullscreen &
else
  bash "$GAMEDIR/launch.sh" "$binary" "$GAMEDIR" --fullscreen &
fi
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
