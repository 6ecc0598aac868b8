#!/usr/bin/env bash
# Plays a game with the desktop's own binary in a real window under Xvfb (the window tests'
# helpers): on a fixed wall-clock second the game ends by itself within seconds, the name is
# entered, and the replay the game saved is copied to OUT. For the page's tests, which must
# play and verify a replay made on the desktop.
#   desktop-game.sh HELIXIR_BINARY OUT
# Exits non-zero, saying why, when no replay was made.
set -u
binary=$(realpath "$1")
out=$2
here=$(cd "$(dirname "$0")" && pwd)
data="$here/../../data"
e2e="$here/../e2e"
shots=$(mktemp -d)
# The helpers are the window tests' own; they expect to sit beside the launcher there.
here=$e2e
source "$e2e/xvfb_common.sh"
window_test_setup
trap 'window_test_cleanup; rm -rf "$shots"' EXIT

export HELIXIR_FIXED_SECONDS=1234567
x_start || exit 1
start_game || exit 1
await title 80 has_colour title 10 80 24 24 255 192 0 12% 20 || { echo "desktop game: no title"; exit 1; }
press Return # "Start"
await selection 20 has_colour selection 50 80 100 25 255 0 0 10% 40 || { echo "desktop game: no selection"; exit 1; }
press Return # "Strength": the game then ends by itself
await entry 60 has_colour entry 70 180 150 25 255 128 0 10% 60 || { echo "desktop game: no name entry"; exit 1; }
for _ in 1 2 3 4; do press Return; done # "AAA", stored
await table 20 has_colour table 120 5 90 14 255 255 255 10% 30 || { echo "desktop game: no table"; exit 1; }
kill "$game_pid" 2>/dev/null
wait_exit 50 >/dev/null 2>&1
replay=$(ls "$home"/helixir/replays/*.hxr 2>/dev/null | head -n 1)
[ -n "$replay" ] || { echo "desktop game: no replay saved; the game said: $(cat "$work/stderr")"; exit 1; }
cp "$replay" "$out"
echo "$(basename "$replay")"
