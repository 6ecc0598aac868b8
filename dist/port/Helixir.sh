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
# The log of this run: helixir/log.txt, or where a read-only card cannot hold it, a file in the
# temporary folder, named on the script's own output and in the log.
log=$GAMEDIR/log.txt
if ! { : >>"$log"; } 2>/dev/null; then
  log=${TMPDIR:-/tmp}/helixir-log.txt
  echo "Helixir: $GAMEDIR/log.txt cannot be written (a read-only card?); the log is $log" >&2
fi
if { : >>"$log"; } 2>/dev/null; then
  exec >"$log" 2>&1
fi
echo "Helixir starting in $GAMEDIR ($(date))"
[ "$log" = "$GAMEDIR/log.txt" ] || echo "Log: $log ($GAMEDIR/log.txt cannot be written)"

# The player's files stay in the port: the game keeps its table under $XDG_DATA_HOME/helixir and
# its settings under $XDG_CONFIG_HOME/helixir.
export XDG_DATA_HOME=$GAMEDIR/conf
export XDG_CONFIG_HOME=$GAMEDIR/conf

# The pad in SDL's game-controller layout, with the firmware's mapping of the built-in controls.
export SDL_GAMECONTROLLERCONFIG="${sdl_controllerconfig:-${SDL_GAMECONTROLLERCONFIG:-}}"
export SDL12COMPAT_USE_GAME_CONTROLLERS=1
# The 320x240 picture fills the screen with its aspect kept, every pixel a sharp square.
export SDL12COMPAT_SCALE_METHOD=nearest

# The C and C++ libraries the game runs on: the firmware's own where they are at least as new as
# those the port brings, the port's otherwise. A library's version is the newest symbol version
# it defines (GLIBC_ for the C library, GLIBCXX_ for the C++ one), read from the file itself
# (firmware may have no ldd or getconf, only busybox): where that is at least the port's, the
# file defines every version the port's files need. Newer firmware libraries, its GPU driver
# among them, need the firmware's own; libraries built for older ones run on the port's newer.
# newest_version PREFIX FILE: the newest PREFIX version FILE defines (as 2.36 or 3.4.30), or nothing.
newest_version() {
  local name version part parts newest="" key best=""
  [ -f "$2" ] && [ -r "$2" ] || return 0
  for name in $(tr -cs 'A-Z0-9_.' '\n' <"$2" | grep -E "^$1_[0-9]{1,3}(\.[0-9]{1,3}){1,2}\$"); do
    version=${name#"$1"_}
    # A key that orders versions: each part as three digits.
    key=""
    IFS=. read -r -a parts <<<"$version.0.0"
    for part in "${parts[@]:0:3}"; do
      printf -v part '%03d' "$((10#$part))"
      key=$key$part
    done
    if [ -z "$best" ] || [ "$key" \> "$best" ]; then
      best=$key
      newest=$version
    fi
  done
  echo "$newest"
}
# older VERSION THAN: whether VERSION (x.y or x.y.z) is older than THAN.
older() {
  local a b i
  IFS=. read -r -a a <<<"$1.0.0"
  IFS=. read -r -a b <<<"$2.0.0"
  for i in 0 1 2; do
    [ "$((10#${a[i]}))" -lt "$((10#${b[i]}))" ] && return 0
    [ "$((10#${a[i]}))" -gt "$((10#${b[i]}))" ] && return 1
  done
  return 1
}
# firmware_file NAME GIVEN [FOLDER]: the firmware's file NAME: GIVEN where that is a file (named by
# a variable where it is not in one of the usual places), else the first in FOLDER and the usual places.
firmware_file() {
  local dir
  if [ -n "$2" ]; then
    [ -f "$2" ] && { echo "$2"; return; }
    echo "Helixir: no file $2; looking for $1 in the usual places" >&2
  fi
  for dir in ${3:+"$3"} /lib/aarch64-linux-gnu /usr/lib/aarch64-linux-gnu /lib64 /usr/lib64 /lib /usr/lib; do
    [ -f "$dir/$1" ] && { echo "$dir/$1"; return; }
  done
}
# port_version FOLDER: the version the port's FOLDER brings (its version.txt), where it brings one.
port_version() {
  local version=""
  [ -f "$GAMEDIR/$1/version.txt" ] && read -r version <"$GAMEDIR/$1/version.txt"
  [[ $version =~ ^[0-9]{1,3}(\.[0-9]{1,3}){1,2}$ ]] && echo "$version"
}

# The C library: where the firmware's is older than the port's (helixir/libc.aarch64/), the game
# starts through the port's own loader, with the port's C library first on the library path:
# the firmware's SDL2 and the libraries it loads, built for the older one, run on it as well.
# HELIXIR_FIRMWARE_LIBC names the firmware's libc.so.6 where it is not in one of the usual places.
firmware_libc=$(firmware_file libc.so.6 "${HELIXIR_FIRMWARE_LIBC:-}")
firmware_version=$(newest_version GLIBC "$firmware_libc")
port_libc_version=$(port_version libc.aarch64)
own_libc=""
if [ -z "$port_libc_version" ] || [ ! -x "$GAMEDIR/libc.aarch64/helixir.aarch64" ]; then
  echo "C library: the firmware's (the port brings none)"
elif [ -z "$firmware_version" ]; then
  echo "C library: the firmware's (its version cannot be told from '${firmware_libc:-no libc.so.6 found}')"
elif older "$firmware_version" "$port_libc_version"; then
  own_libc=1
  echo "C library: the port's own $port_libc_version (the firmware's $firmware_libc is $firmware_version)"
else
  echo "C library: the firmware's $firmware_version ($firmware_libc)"
fi

# The C++ library and the compiler's run-time library with it (helixir/cxx.aarch64/): the port's
# only where the firmware's libstdc++.so.6 is older than the port's, or missing. Looked for beside
# the firmware's C library first; HELIXIR_FIRMWARE_LIBSTDCXX names it where it is elsewhere.
firmware_cxx=$(firmware_file libstdc++.so.6 "${HELIXIR_FIRMWARE_LIBSTDCXX:-}" "${firmware_libc%/*}")
firmware_cxx_version=$(newest_version GLIBCXX "$firmware_cxx")
port_cxx_version=$(port_version cxx.aarch64)
own_cxx=""
if [ -z "$port_cxx_version" ]; then
  echo "C++ library: the firmware's (the port brings none)"
elif [ -z "$firmware_cxx" ]; then
  own_cxx=1
  echo "C++ library: the port's own $port_cxx_version (the firmware has no libstdc++.so.6)"
elif [ -z "$firmware_cxx_version" ]; then
  own_cxx=1
  echo "C++ library: the port's own $port_cxx_version (the firmware's cannot be told from '$firmware_cxx')"
elif older "$firmware_cxx_version" "$port_cxx_version"; then
  own_cxx=1
  echo "C++ library: the port's own $port_cxx_version (the firmware's $firmware_cxx is $firmware_cxx_version)"
else
  echo "C++ library: the firmware's $firmware_cxx_version ($firmware_cxx)"
fi

# The port's libraries are the game's alone: its process gets them on its library path, the
# firmware's helper below runs with the firmware's own.
game_library_path=$GAMEDIR/libs.aarch64${own_cxx:+:$GAMEDIR/cxx.aarch64}${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}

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
  library_path=$GAMEDIR/libc.aarch64:$game_library_path
  case ${firmware_libc%/*} in
    /lib/aarch64-linux-gnu | /usr/lib/aarch64-linux-gnu | /lib | /usr/lib) ;;
    *) library_path=$library_path:${firmware_libc%/*} ;;
  esac
  bash "$GAMEDIR/launch.sh" "$GAMEDIR/libc.aarch64/helixir.aarch64" "$GAMEDIR" \
    --library-path "$library_path" --argv0 "$GAMEDIR/helixir.aarch64" "$GAMEDIR/helixir.aarch64" --fullscreen &
else
  LD_LIBRARY_PATH=$game_library_path bash "$GAMEDIR/launch.sh" "$binary" "$GAMEDIR" --fullscreen &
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
