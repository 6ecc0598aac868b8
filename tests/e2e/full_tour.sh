#!/usr/bin/env bash
# The whole game in a real window under Xvfb, with real key presses: splash, title, character
# selection, a game played until it ends (on a fixed wall-clock second and without steering,
# so it ends the same way every time: a creature dies after about six seconds with a score
# that enters the shipped table), name entry of three letters, the table with the new name,
# the title, "Hi Scores", "Credits" through to the closing page, and "Quit". Each stop is
# checked on a screenshot, and the player's scores.txt must hold the new entry afterwards.
#   full_tour.sh GAME_OR_LAUNCHER DATA_DIR SCORES_TOOL [SHOTS_DIR]
set -u
binary=$1
data=$2
scores_tool=$3
shots=${4:-$PWD/screenshots}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/xvfb_common.sh"
window_test_setup
title_shown() { await "$1" 20 has_colour "$1" 10 "$2" 24 24 255 192 0 12% 20; }

export HELIXIR_FIXED_SECONDS=1234567
x_start || exit 1
start_game || exit 1
await tour-01-splash 10 has_colour tour-01-splash 0 0 320 240 255 255 255 20% 200 || fail "splash"
title_shown tour-02-title 80 || fail "title: no arrow on \"Start\""

press Return # "Start"
await tour-03-selection 10 has_colour tour-03-selection 50 80 100 25 255 0 0 10% 40 || fail "selection: no red \"Strength\""
press Return # "Strength": a game without steering
await tour-04-game 10 has_colour tour-04-game 5 5 100 16 255 128 0 10% 40 || fail "game: no orange score line"

# The game ends by itself; the name entry follows over the dimmed last frame.
await tour-05-name-entry 30 has_colour tour-05-name-entry 70 180 150 25 255 128 0 10% 60 ||
  fail "name entry: no orange \"Congratulations!\""
has_colour tour-05-name-entry 30 20 20 25 255 255 0 10% 20 || fail "name entry: no yellow letter at (30, 20)"

press Up; press Return      # B
press Down; press Return    # A
press Up; press Up; press Up; press Return # D
press Return                # a fourth letter stores the three
await tour-06-table 10 has_colour tour-06-table 120 5 90 14 255 255 255 10% 30 || fail "table: no white \"Hi Scores\""
"$scores_tool" --print-scores "$home/helixir/scores.txt" >"$work/scores" || fail "cannot read the saved table"
grep -q '^BAD [1-9][0-9]*$' "$work/scores" || fail "scores.txt lacks the new entry BAD: $(tr '\n' ',' <"$work/scores")"

press Return # back to the title
title_shown tour-07-title 80 || fail "no title after the table"
press Down; press Down; press Return # "Hi Scores"
await tour-08-hiscores 15 has_colour tour-08-hiscores 120 5 90 14 255 255 255 10% 30 || fail "Hi Scores: no table"
press Return
title_shown tour-09-title 80 || fail "no title after Hi Scores"

press Down; press Down; press Down; press Return # "Credits"
# The credits: static in the right half and a border of shifting colours.
await tour-10-credits 10 has_colour tour-10-credits 200 100 100 60 128 128 128 3% 200 || fail "credits: no static"
has_colour tour-10-credits 200 100 100 60 255 255 255 3% 200 || fail "credits: no white static"
# B moves on a page at most once a second, until the closing page. That page has no border of
# shifting colours: its left edge is black until the static, growing from the centre, gets there
# (and the static leaves three pixels in four black).
closing_page() { has_colour "$1" 0 20 5 200 0 0 0 4% 600; }
pages=$(grep -c "" "$here/../../tools/credits/credits.txt") # one page a line
# B is tapped at a steady pace, without screenshots in between, to the page before the closing
# one: a tap (down and up at once, never held across a page change, which would count again)
# moves on one page at most, and pages change only on taps while they come faster than a
# page's own five seconds. The closing page is then left to come by itself and watched for, so
# that no tap can end it before it was seen, however slow the machine.
for _ in $(seq $((pages - 2))); do
  xdotool key Return
  sleep 1.2
done
reached=no
await tour-11-closing $((5 * pages)) closing_page tour-11-closing && reached=yes
[ "$reached" = yes ] || fail "the credits never reached their closing page"
title_shown tour-12-title 80 || fail "no title after the credits"

press Up; press Return # "Quit"
wait_exit 100
rc=$?
[ "$rc" = 0 ] || fail "\"Quit\" did not end the game with status 0 (rc $rc)"

[ "$failures" = 0 ] && echo "toured the whole game; screenshots in $shots"
exit "$failures"
