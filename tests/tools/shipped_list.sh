#!/usr/bin/env bash
# data/shipped.txt names every item of data/ and nothing else, each once, with a kind the readers
# know (link, copy or none); an item copied as the player's own is a file. The check itself
# finds each kind of fault in small data folders made to break it.
# Usage: shipped_list.sh DATA_DIR
set -u
data=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# problems DIR: one line for each fault of DIR/shipped.txt against DIR, none where all is well.
problems() {
  local dir=$1 item how entry
  local -A named=()
  while read -r item how _; do
    case $item in '' | '#'*) continue ;; esac
    [ -n "${named[$item]:-}" ] && echo "named twice: $item"
    named[$item]=1
    case $item in */* | . | ..) echo "not an item of the data folder: $item" ;; esac
    case $how in
      link | none) ;;
      copy) [ -d "$dir/$item" ] && echo "a folder copied as the player's own: $item" ;;
      *) echo "unknown kind: $item '$how'" ;;
    esac
    [ -e "$dir/$item" ] || echo "listed but not in the data: $item"
  done <"$dir/shipped.txt"
  for entry in "$dir"/* "$dir"/.[!.]*; do
    [ -e "$entry" ] || continue
    item=${entry##*/}
    [ "$item" = shipped.txt ] && continue
    [ -n "${named[$item]:-}" ] || echo "in the data but not listed: $item"
  done
}

[ -f "$data/shipped.txt" ] || { echo "FAIL: no $data/shipped.txt"; exit 1; }
found=$(problems "$data")
[ -z "$found" ] || fail "$data/shipped.txt: $found"

# Broken copies: an item missing from the list, a listed item missing, an unknown kind, a folder
# to be copied, an item named twice. Comments and blank lines are no items.
cases=(
  "extra-item|in the data but not listed: extra"
  "missing-item|listed but not in the data: gone"
  "unknown-kind|unknown kind: scores.txt 'linked'"
  "copied-folder|a folder copied as the player's own: images"
  "twice|named twice: images"
)
for case in "${cases[@]}"; do
  name=${case%%|*}
  expected=${case#*|}
  dir=$work/$name
  mkdir -p "$dir/images"
  echo scores >"$dir/scores.txt"
  printf '# the list\n\nimages link # pictures\n  # indented comment\nscores.txt copy\n' >"$dir/shipped.txt"
  case $name in
    extra-item) touch "$dir/extra" ;;
    missing-item) echo "gone link" >>"$dir/shipped.txt" ;;
    unknown-kind) sed -i 's/^scores.txt copy$/scores.txt linked/' "$dir/shipped.txt" ;;
    copied-folder) sed -i 's/^images link/images copy/' "$dir/shipped.txt" ;;
    twice) echo "images none" >>"$dir/shipped.txt" ;;
  esac
  found=$(problems "$dir")
  [ "$found" = "$expected" ] || fail "$name: found '$found', not '$expected'"
done

[ "$failures" -eq 0 ] && echo "shipped list: data/ and data/shipped.txt agree"
exit "$failures"
