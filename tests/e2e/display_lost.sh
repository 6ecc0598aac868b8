#!/usr/bin/env bash
# The X display goes away under a running game, in a real window under Xvfb: the game's X
# connection is killed (xdotool windowkill) during a game with its music playing. The program
# must end with status 1 and say why on standard error, never crash; what it printed on
# standard output before (here the word about an unknown option) must not be lost.
set -u
binary=$1
data=$2
shots=${3:-$PWD/screenshots}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/xvfb_common.sh"
window_test_setup

x_start || exit 1
start_game -q || exit 1
await lost-title 20 has_colour lost-title 10 80 24 24 255 192 0 12% 20 || fail "title: no arrow at (10, 80)"
press Return # "Start"
press Return # "Strength"
await lost-game 10 has_colour lost-game 5 5 100 16 255 128 0 10% 40 || fail "game: no orange score line"

xdotool windowkill "$window"
wait_exit 50
rc=$?
[ "$rc" = 1 ] || fail "losing the display: exit status $rc, expected 1; stderr: '$(cat "$work/stderr")'"
grep -q '^Lost the connection to the X display ".*"' "$work/stderr" ||
  fail "losing the display: stderr lacks the reason: '$(cat "$work/stderr")'"
grep -q "^Invalid Parameter: -q!$" "$work/stdout" || fail "stdout was lost: '$(cat "$work/stdout")'"

[ "$failures" = 0 ] && echo "the lost display ended the game with status 1 and its reason"
exit "$failures"
