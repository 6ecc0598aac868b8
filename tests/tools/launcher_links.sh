#!/usr/bin/env bash
# The launcher links the shipped assets into the player's working directory. It replaces only
# links it made itself, and leaves a real folder or file, or a link of the player's own, as it is
# with a word on standard error. Where no links can be made, it copies the assets once.
set -u
launcher=$1
# The shipped items of the given kinds, from the list the launcher reads (data/shipped.txt).
list=$(cd "$(dirname "$launcher")/../data" && pwd)/shipped.txt
shipped() { awk -v kinds=" $* " '$1 !~ /^#/ && index(kinds, " " $2 " ") { print $1 }' "$list"; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Shipped data in two places (an old and a new checkout), and a "game" that shows where it ran.
# Each item stands in as an empty folder or a file holding its name.
for data in old new; do
  mkdir -p "$work/$data"
  cp "$list" "$work/$data/shipped.txt"
  for item in $(shipped link copy); do
    if [ -d "${list%/*}/$item" ]; then mkdir "$work/$data/$item"; else echo "$item" >"$work/$data/$item"; fi
  done
done
printf '#!/bin/sh\npwd >"%s/ran-in"\n' "$work" >"$work/game"
chmod +x "$work/game"
home=$work/home/helixir
export XDG_DATA_HOME=$work/home

run() { "$launcher" "$work/game" "$work/$1" 2>"$work/err" >/dev/null; }

# A first start links everything; a start from the new checkout moves the links there.
run old || fail "first start failed: $(cat "$work/err")"
[ "$(readlink "$home/font")" = "$work/old/font" ] || fail "font not linked to the old data"
run new || fail "second start failed"
for item in $(shipped link); do
  [ "$(readlink "$home/$item")" = "$work/new/$item" ] || fail "$item not moved to the new data"
done
[ -s "$work/err" ] && fail "messages when only the launcher's links were there: $(cat "$work/err")"
[ "$(cat "$work/ran-in")" = "$home" ] || fail "the game did not run in $home"

# A link left dangling by a removed checkout is the launcher's too.
rm -rf "$work/old"
ln -sfn "$work/old/images" "$home/images"
run new
[ "$(readlink "$home/images")" = "$work/new/images" ] || fail "a dangling link of the launcher's was kept"

# A real font folder of the player's own: nothing made inside it, nothing replaced, and a word.
rm "$home/font"
mkdir "$home/font"
echo mine >"$home/font/mine.ttf"
run new || fail "start with a real font folder failed"
[ -d "$home/font" ] && [ ! -L "$home/font" ] || fail "the real font folder was replaced"
[ -e "$home/font/font" ] && fail "a link font/font was made inside the real folder"
[ "$(ls "$home/font")" = "mine.ttf" ] || fail "the real font folder changed: $(ls "$home/font")"
grep -q "$home/font" "$work/err" || fail "no word about the font folder in the way"

# A link of the player's own to a folder named like the item (a mod of the font) is theirs, not
# one of the launcher's: it is left alone, with a word.
mkdir -p "$work/mods/font"
rm -rf "$home/font"
ln -s "$work/mods/font" "$home/font"
run new || fail "start with the player's own font link failed"
[ "$(readlink "$home/font")" = "$work/mods/font" ] || fail "the player's own font link was replaced"
grep -q "$home/font" "$work/err" || fail "no word about the font link"

# A real credits file and a link of the player's own elsewhere are left alone too.
rm "$home/credits.crd"
echo own >"$home/credits.crd"
mkdir "$work/my-music"
rm "$home/music"
ln -s "$work/my-music" "$home/music"
run new
[ "$(cat "$home/credits.crd")" = "own" ] || fail "the player's credits file was replaced"
[ "$(readlink "$home/music")" = "$work/my-music" ] || fail "the player's own music link was replaced"
grep -q "$home/credits.crd" "$work/err" || fail "no word about credits.crd"
grep -q "$home/music" "$work/err" || fail "no word about the music link"

# A file system without links (a memory card's FAT or exFAT), played by an ln that refuses: each
# item is copied once, and the copies are kept at the next start. A link of the launcher's that
# cannot be replaced stops the start, and nothing is copied through it into the old data.
mkdir -p "$work/no-links"
printf '#!/bin/sh\necho "ln: failed to create symbolic link: Operation not permitted" >&2\nexit 1\n' >"$work/no-links/ln"
chmod +x "$work/no-links/ln"
echo "the new table" >"$work/new/scores.txt"
echo "a picture" >"$work/new/images/title.png"
no_links() { PATH="$work/no-links:$PATH" XDG_DATA_HOME=$work/card run "$1"; }
no_links new || fail "start without links failed: $(cat "$work/err")"
card=$work/card/helixir
for item in $(shipped link copy); do
  [ -e "$card/$item" ] && [ ! -L "$card/$item" ] || fail "$item is not a copy on a file system without links"
done
[ "$(cat "$card/images/title.png" 2>/dev/null)" = "a picture" ] || fail "the images folder was not copied whole"
[ "$(cat "$work/ran-in")" = "$card" ] || fail "the game did not run in $card"
echo "the player's own" >"$card/images/title.png"
no_links new || fail "second start without links failed: $(cat "$work/err")"
[ "$(cat "$card/images/title.png")" = "the player's own" ] || fail "a copy was replaced at the next start"
grep -q "already there" "$work/err" && fail "the launcher's own copies were reported: $(cat "$work/err")"
mkdir -p "$work/older/images"
rm -rf "$card/images"
ln -s "$work/older/images" "$card/images"
echo "$work/older/images" >>"$card/.linked" # one the launcher made
rm -f "$work/ran-in"
no_links new && fail "a start went on with a link it could not replace"
grep -q "cannot set up $card: Operation not permitted" "$work/err" || fail "no word about the link: $(cat "$work/err")"
[ -z "$(ls -A "$work/older/images")" ] || fail "the copy went through the old link: $(ls "$work/older/images")"
[ -e "$work/ran-in" ] && fail "the game started after the launcher failed"

# The list is what the launcher sets up: an item added to it is linked in, one of kind "none" is
# not. Data without a readable list, or a list with a kind the launcher does not know, stops it.
rm -rf "${work:?}/home"
mkdir "$work/new/added" "$work/new/apart"
printf 'added link\napart none\n' >>"$work/new/shipped.txt"
run new || fail "start with an item added to the list failed: $(cat "$work/err")"
[ "$(readlink "$home/added")" = "$work/new/added" ] || fail "an item added to the list was not linked"
[ -e "$home/apart" ] && fail "an item of kind none was set up"
echo "more linked" >>"$work/new/shipped.txt"
rm -f "$work/ran-in"
run new && fail "a start went on with a kind the launcher does not know"
grep -qF "shipped.txt: cannot tell how to set up 'more' ('linked')" "$work/err" || fail "no word about the kind: $(cat "$work/err")"
rm "$work/new/shipped.txt"
run new && fail "a start went on without the list of the shipped data"
grep -q "cannot read the list of the shipped data" "$work/err" || fail "no word about the list: $(cat "$work/err")"
[ -e "$work/ran-in" ] && fail "the game started without a list it could read"

[ "$failures" -eq 0 ] && echo "launcher: links checked"
exit "$failures"
