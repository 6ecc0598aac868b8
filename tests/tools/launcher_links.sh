#!/usr/bin/env bash
# The launcher links the shipped assets into the player's working directory. It replaces only
# links it made itself, and leaves a real folder or file, or a link of the player's own, as it is
# with a word on standard error.
set -u
launcher=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Shipped data in two places (an old and a new checkout), and a "game" that shows where it ran.
for data in old new; do
  mkdir -p "$work/$data/font" "$work/$data/images" "$work/$data/sounds" "$work/$data/music"
  echo credits >"$work/$data/credits.crd"
  echo scores >"$work/$data/scores.txt"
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
for item in font images sounds music credits.crd; do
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

[ "$failures" -eq 0 ] && echo "launcher: links checked"
exit "$failures"
