#!/usr/bin/env bash
# Starts the game in the player's own working directory, $XDG_DATA_HOME/helixir
# (~/.local/share/helixir by default): the shipped assets are linked there, and the player's
# own copy of the score table is made from the shipped one on the first start, so playing
# never writes into the shipped data. The one place that sets up that folder: the installed
# command, ./play.sh and the handheld port's Helixir.sh all start the game through it.
# Usage: launch.sh BINARY DATA_DIR [game options]; DATA_DIR/shipped.txt names what is set up.
set -euo pipefail
binary=$(realpath "$1")
data=$(realpath "$2")
shift 2
me=${0##*/}

# Where the player's data lives. A relative XDG_DATA_HOME is ignored, as the XDG rules say.
# Without HOME the account's home comes from the system, never a shared folder such as /tmp,
# where another user could have prepared the files the game writes.
data_home=${XDG_DATA_HOME:-}
case $data_home in
  /*) ;;
  *) data_home= ;;
esac
if [ -z "$data_home" ]; then
  home=${HOME:-}
  if [ -z "$home" ]; then
    home=$(getent passwd "$(id -u)" | cut -d: -f6) || home=
  fi
  case $home in
    /*) ;;
    *) echo "$me: cannot tell your home folder: set HOME or XDG_DATA_HOME" >&2
       exit 1 ;;
  esac
  data_home=$home/.local/share
fi
home_dir=$data_home/helixir

# The folders made here are the player's alone.
if ! why=$(umask 077 && mkdir -p -- "$home_dir" 2>&1); then
  echo "$me: cannot make the game's folder $home_dir: ${why##*: }" >&2
  exit 1
fi

# The shipped items and how the working folder gets each: linked, or copied once as the
# player's own (shipped.txt, beside the data).
links=()
copies=()
if ! list=$(cat -- "$data/shipped.txt" 2>&1); then
  echo "$me: cannot read the list of the shipped data: ${list##*: }" >&2
  exit 1
fi
while read -r item how _; do
  case $item:$how in
    : | '#'*) ;;
    *:link) links+=("$item") ;;
    *:copy) copies+=("$item") ;;
    *:none) ;;
    *) echo "$me: $data/shipped.txt: cannot tell how to set up '$item' ('$how')" >&2
       exit 1 ;;
  esac
done <<<"$list"

# Only links this launcher made are replaced: those into shipped data, which .linked names as
# they are made (the shipped data may have moved since), and a link named after the item it
# leads to that leads nowhere any more (the shipped data of an older launcher, removed). A real
# folder or file, or a link of the player's own, is left alone and the game uses it. A link that
# is already right is not touched, so a folder that is set up may be read-only. Where the file
# system holds no links (a memory card's FAT or exFAT), the item is copied once instead, and
# .copied names it so that later starts keep the copy without a word.
copied=$home_dir/.copied
linked=$home_dir/.linked
for item in ${links[@]+"${links[@]}"}; do
  [ -e "$data/$item" ] || continue
  dest=$home_dir/$item
  if [ -L "$dest" ]; then
    target=$(readlink "$dest")
    [ "$target" = "$data/$item" ] && continue
    ours=false
    if [ -f "$linked" ] && grep -qxF -- "$target" "$linked"; then
      ours=true
    elif [ ! -e "$dest" ]; then
      case $target in
        */"$item") ours=true ;;
      esac
    fi
    if [ "$ours" = false ]; then
      echo "$me: $dest is a link the launcher did not make; leaving it as it is" >&2
      continue
    fi
  elif [ -e "$dest" ]; then
    [ -f "$copied" ] && grep -qxF -- "$item" "$copied" && continue
    echo "$me: $dest is already there and not a link; leaving it as it is" >&2
    continue
  fi
  if ! why=$(ln -sfn -- "$data/$item" "$dest" 2>&1); then
    # Without links there is no link of the launcher's in the way: the copy goes nowhere else.
    if [ -L "$dest" ] || ! cp -R -- "$data/$item" "$dest" 2>/dev/null; then
      echo "$me: cannot set up $home_dir: ${why##*: }" >&2
      exit 1
    fi
    echo "$item" >>"$copied" || true
  elif ! { [ -f "$linked" ] && grep -qxF -- "$data/$item" "$linked"; }; then
    echo "$data/$item" >>"$linked" || true
  fi
done
for item in ${copies[@]+"${copies[@]}"}; do
  if [ -e "$home_dir/$item" ] || [ -L "$home_dir/$item" ] || [ ! -f "$data/$item" ]; then
    continue
  fi
  # Without a copy of the score table the game starts from an empty one and says whether it can
  # save it.
  if ! why=$(cp -- "$data/$item" "$home_dir/$item" 2>&1 && chmod u+w -- "$home_dir/$item" 2>&1); then
    echo "$me: cannot copy the shipped $item into $home_dir: ${why##*: }" >&2
  fi
done
# A file named on the command line (a replay) is relative to where the launcher was started.
export HELIXIR_START_DIR=$PWD
cd "$home_dir"
exec "$binary" "$@"
