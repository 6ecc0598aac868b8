#!/usr/bin/env bash
# Starts the game in the player's own working directory, $XDG_DATA_HOME/helixir
# (~/.local/share/helixir by default): the shipped assets are linked there, and the player's
# own copy of the score table is made from the shipped one on the first start, so playing
# never writes into the shipped data.
# Usage: launch.sh BINARY DATA_DIR [game options]
set -euo pipefail
binary=$(realpath "$1")
data=$(realpath "$2")
shift 2

home_dir=${XDG_DATA_HOME:-${HOME:-/tmp}/.local/share}/helixir
mkdir -p "$home_dir"
# Only links this launcher made are replaced: a link named after the item it leads to (the
# shipped data may have moved since, so it may dangle). A real folder or file, or a link of the
# player's own, is left alone and the game uses it.
for item in font images sounds music credits.crd; do
  [ -e "$data/$item" ] || continue
  dest=$home_dir/$item
  if [ -L "$dest" ]; then
    case $(readlink "$dest") in
      */"$item") ;;
      *) echo "${0##*/}: $dest is a link the launcher did not make; leaving it as it is" >&2
         continue ;;
    esac
  elif [ -e "$dest" ]; then
    echo "${0##*/}: $dest is already there and not a link; leaving it as it is" >&2
    continue
  fi
  ln -sfn "$data/$item" "$dest"
done
if [ ! -e "$home_dir/scores.txt" ] && [ -f "$data/scores.txt" ]; then
  cp "$data/scores.txt" "$home_dir/scores.txt"
  chmod u+w "$home_dir/scores.txt"
fi
# A file named on the command line (a replay) is relative to where the launcher was started.
export HELIXIR_START_DIR=$PWD
cd "$home_dir"
exec "$binary" "$@"
