#!/usr/bin/env bash
# Installs the game into a temporary prefix as a packager would, starts it from an unrelated
# directory through the installed launcher, and checks where things go: the player's working
# directory under $XDG_DATA_HOME/helixir with the assets linked and a score table of their own,
# nothing written under the prefix. With "play" as third argument it also plays a game to its
# end in a window and checks that the new score lands in the player's table.
set -u
build=$1
source_dir=$2
mode=${3:-start}
work=$(mktemp -d)
prefix="$work/prefix"
xdg="$work/xdg"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
cleanup() {
  [ -n "${game_pid:-}" ] && kill -KILL "$game_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null || { echo "FAIL: cmake --install"; exit 1; }
for f in bin/helixir libexec/helixir/helixir libexec/helixir/helixir-launch share/helixir/scores.txt \
         share/helixir/credits.crd share/helixir/images/title2.png share/helixir/font/bip.ttf \
         share/applications/helixir.desktop share/icons/hicolor/64x64/apps/helixir.png; do
  [ -e "$prefix/$f" ] || fail "not installed: $f"
done
grep -q '^Categories=Game;ArcadeGame;$' "$prefix/share/applications/helixir.desktop" || fail "desktop entry categories"
grep -q '^Exec=helixir$' "$prefix/share/applications/helixir.desktop" || fail "desktop entry command"
if command -v desktop-file-validate >/dev/null 2>&1; then
  desktop-file-validate "$prefix/share/applications/helixir.desktop" || fail "desktop-file-validate"
fi
snapshot() { (cd "$prefix" && find . -printf '%p %s %T@\n' | sort); }
snapshot >"$work/prefix.before"

mkdir -p "$work/elsewhere"
cd "$work/elsewhere"
XDG_DATA_HOME="$xdg" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$prefix/bin/helixir" >"$work/out" 2>&1 &
game_pid=$!
sleep 2
kill -0 "$game_pid" 2>/dev/null || fail "the installed game did not keep running: $(cat "$work/out")"
kill -TERM "$game_pid"
wait "$game_pid"
rc=$?
game_pid=""
[ "$rc" = 0 ] || fail "exit status $rc after SIGTERM"

home="$xdg/helixir"
[ -d "$home" ] || fail "no working directory $home"
for item in font images sounds music credits.crd; do
  [ -L "$home/$item" ] || fail "$item is not linked into $home"
  [ "$(readlink -f "$home/$item")" = "$(readlink -f "$prefix/share/helixir/$item")" ] || fail "$item links elsewhere"
done
[ -f "$home/scores.txt" ] && [ ! -L "$home/scores.txt" ] || fail "no score table of the player's own"
cmp -s "$home/scores.txt" "$prefix/share/helixir/scores.txt" || fail "the first score table is not the shipped one"
[ -z "$(ls -A "$work/elsewhere")" ] || fail "the game wrote into the directory it was started from"

if [ "$mode" = play ]; then
  here=$(cd "$source_dir/tests/e2e" && pwd)
  "$here/play_to_game_over.sh" "$prefix/bin/helixir" "$xdg" "$work/shots" || fail "playing a game to its end"
  grep -q . "$home/scores.txt" || fail "empty score table"
  cmp -s "$home/scores.txt" "$prefix/share/helixir/scores.txt" && fail "the player's table did not change"
fi

snapshot >"$work/prefix.after"
cmp -s "$work/prefix.before" "$work/prefix.after" || {
  fail "files under the prefix changed:"
  diff "$work/prefix.before" "$work/prefix.after" | head
}

[ "$failures" = 0 ] && echo "installed, started and kept its files apart"
exit "$failures"
