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
for item in font images sounds music credits.crd; do
  if [ -e "$data/$item" ]; then
    ln -sfn "$data/$item" "$home_dir/$item"
  fi
done
if [ ! -e "$home_dir/scores.txt" ] && [ -f "$data/scores.txt" ]; then
  cp "$data/scores.txt" "$home_dir/scores.txt"
  chmod u+w "$home_dir/scores.txt"
fi
cd "$home_dir"
exec "$binary" "$@"
