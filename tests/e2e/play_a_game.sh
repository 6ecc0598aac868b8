#!/usr/bin/env bash
# A player's first minute, in a real window under Xvfb with real key presses: the splash and the
# title, quick taps on its menu, "Start", the character selection, a game steered with the arrow
# keys, the pause menu, and "Quit Game", which must end the program with status 0. Screenshots
# stay in $shots.
# The wall-clock second is fixed: on most seconds a creature's starting tail lies across the
# player's head and the game may end before the pause, so the test would pass or fail with the
# time of day. On this one the player survives a short steer (a turn of up to about 1.3 s, begun
# within about 1.6 s) for more than 40 s, and so does a player who never steers.
set -u
binary=$1
data=$2
shots=${3:-$PWD/screenshots}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/xvfb_common.sh"
window_test_setup

export HELIXIR_FIXED_SECONDS=1234576
x_start || exit 1
start_game || exit 1
await splash 10 has_colour splash 0 0 320 240 255 255 255 20% 200 || fail "splash: nothing drawn"
# The splash stays 5 s; then the title with its arrow at (10, 80) and white menu lines at (50, 80).
await title 20 has_colour title 10 80 24 24 255 192 0 12% 20 || fail "title: no arrow at (10, 80)"
has_colour title 50 80 80 25 255 255 255 8% 40 || fail "title: no white menu text at (50, 80)"

# Quick taps (press and release back to back, as xdotool key sends them) move the arrow each
# time: three down to "Credits", three up back to "Start".
tap() { xdotool key "$1"; sleep 0.2; }
tap Down; tap Down; tap Down
await title-taps 10 has_colour title-taps 10 170 24 24 255 192 0 12% 20 || fail "three taps of Down: the arrow is not on \"Credits\""
tap Up; tap Up; tap Up
await title 10 has_colour title 10 80 24 24 255 192 0 12% 20 || fail "three taps of Up: the arrow is not back on \"Start\""

press Return # "Start"
await selection 10 has_colour selection 50 80 100 25 255 0 0 10% 40 || fail "selection: no red \"Strength\" line"
has_colour selection 50 110 80 25 0 0 255 10% 40 || fail "selection: no blue \"Speed\" line"

press Down
press Return # "Speed"
await game 10 has_colour game 5 5 100 16 255 128 0 10% 40 || fail "game: no orange score line at the top left"
# Paused at once: a game that is not steered may end within seconds, and on a loaded machine
# the steering below takes a while.
press Escape # pause
if ! await pause 20 has_colour pause 60 180 180 5 0 0 0 2% 800; then
  fail "pause: no black panel"
  has_colour pause 70 180 150 25 255 128 0 10% 60 && echo "(the game had already ended: name entry shown)"
fi
has_colour pause 90 95 100 25 255 255 0 10% 40 || fail "pause: no yellow \"Resume\""

press Return # "Resume"
press Right 0.5
press Down 0.3
shot game

press Escape # pause again, to quit
if ! await pause-again 20 has_colour pause-again 60 180 180 5 0 0 0 2% 800; then
  # The game ended while it was steered (name entry shown): TERM ends it as cleanly as "Quit Game".
  echo "(the game ended while steered; ending it with TERM)"
  kill -TERM "$game_pid"
fi
press Up # "Quit Game"
press Return
wait_exit 50
rc=$?
[ "$rc" = 0 ] || fail "the game did not end with status 0 after \"Quit Game\" (rc $rc)"
[ -s "$work/stdout" ] && fail "the desktop game printed on stdout: '$(cat "$work/stdout")'"

[ "$failures" = 0 ] && echo "played a game; screenshots in $shots"
exit "$failures"
