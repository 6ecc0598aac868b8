#!/usr/bin/env bash
# A game played live to the world table: helixir-server on a scratch SQLite file, and the real
# binary in a window under Xvfb with "world = URL" in its settings and the real clock. The player's
# table starts with ten scores of 0, so that a game's score enters it. A game is played without
# steering until it ends (a game ends when any creature loses its last segment, most often within
# seconds; one that scores nothing is not sent, and one that goes on for a minute and a half is
# left through the pause menu's "Quit to Title": another one is then played), and "AAA" entered.
# The table proves it and marks it live, the game says its place on standard error, the table's
# live list holds it, and `helixir --world` lists it with its live mark. A game the machine could
# not play at full speed (a loaded machine slows the frames down) is rightly not marked live:
# then another one is played too.
#   world_live.sh HELIXIR DATA HELIXIR_SERVER HELIXIR_CREDITS [SHOTS]
set -u
binary=$1
data=$2
server=$3
scores_tool=$4
shots=${5:-$PWD/screenshots}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/xvfb_common.sh"
window_test_setup
unset HELIXIR_FIXED_SECONDS

"$server" --listen 127.0.0.1:0 --db "$work/world.sqlite" --workers 1 2>"$work/server.log" &
server_pid=$!
trap 'kill "$server_pid" 2>/dev/null; wait "$server_pid" 2>/dev/null; window_test_cleanup' EXIT
port=""
for _ in $(seq 100); do
  port=$(sed -n 's/^helixir-server: listening on 127\.0\.0\.1:\([0-9]*\),.*/\1/p' "$work/server.log")
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || { echo "FAIL: the table did not start: $(cat "$work/server.log")"; exit 1; }
table="http://127.0.0.1:$port/"
mkdir -p "$home/config/helixir" "$home/helixir"
echo "world = $table" >"$home/config/helixir/settings.ini"
for _ in $(seq 10); do echo "AAA 0"; done >"$work/zeros"
"$scores_tool" --scores "$work/zeros" "$home/helixir/scores.txt" >/dev/null || { echo "FAIL: no table of zeros"; exit 1; }

# arrow_at NAME Y: the title's arrow at (10, Y).
arrow_at() { has_colour "$1" 10 "$2" 24 24 255 192 0 12% 20; }
# to_start: the title, with its arrow moved up to "Start".
to_start() {
  local i y
  for i in $(seq 40); do
    shot live-title
    arrow_at live-title 80 && return 0
    for y in 110 140 170 200; do
      if arrow_at live-title "$y"; then
        press Up
        break
      fi
    done
    sleep 0.3
  done
  return 1
}
# name_entry NAME: the shot shows the name entry (orange letters at (70, 180)); high_scores NAME:
# the table (white "Hi Scores" at the top).
name_entry() { has_colour "$1" 70 180 150 25 255 128 0 10% 60; }
high_scores() { has_colour "$1" 120 5 90 14 255 255 255 10% 30; }
ended() { name_entry "$1" || high_scores "$1"; }

x_start || exit 1
start_game || exit 1
games=0
said=""
for attempt in $(seq 8); do
  to_start || { fail "no title with its arrow"; break; }
  press Return # "Start"
  await live-selection 10 has_colour live-selection 50 80 100 25 255 0 0 10% 40 || { fail "no selection"; break; }
  press Down
  press Return # "Speed"
  began=$SECONDS
  if ! await live-end 90 ended live-end; then
    echo "(game $attempt went on for a minute and a half; another one)"
    press Escape # pause
    press Down
    press Return # "Quit to Title"
    continue
  fi
  if ! name_entry live-end; then
    echo "(game $attempt scored nothing; another one)"
    press Return # back to the title
    continue
  fi
  games=$((games + 1))
  for _ in 1 2 3 4; do press Return; done # "AAA", done
  # The game's word on it, once the table has proven it.
  said=""
  for _ in $(seq 300); do
    said=$(grep "^World table: " "$work/stderr" | sed -n "${games}p")
    [ -n "$said" ] && break
    sleep 0.1
  done
  case "$said" in
    *", played live") echo "(game $attempt ended after $((SECONDS - began)) s, and was played live)"; break ;;
    *"not marked live: Its recorded seconds do not advance with its frames."* | \
      *"not marked live: It arrived later after its ticket than its frames take to play at full speed."*)
      echo "(game $attempt was slowed down by the machine: '$said'; another one)"
      await live-table 10 high_scores live-table
      press Return # back to the title
      ;;
    *) fail "game $attempt: the game said '$said'"; break ;;
  esac
done
[[ "$said" == *", played live" ]] || { fail "no game was played live in $attempt tries"; exit "$failures"; }

# "World table: NAM-TAGG's SCORE is #RANK, played live"
read -r name tag score rank <<<"$(echo "$said" | sed -n "s/^World table: \([A-Z]*\)-\([0-9A-Z]*\)'s \([0-9]*\) is #\([0-9]*\), played live$/\1 \2 \3 \4/p")"
[ -n "$rank" ] || fail "the game's word is not the expected sentence: '$said'"
entry=$(curl -fs "${table}api/table?top=100&live=1" | python3 -c '
import json, sys
for e in json.load(sys.stdin)["entries"]:
    print(e["name"], e["tag"], e["score"], e["live"], e["character"])')
echo "$entry" | grep -qx "$name $tag $score True Speed" || fail "the table's live list lacks $name-$tag's $score: '$entry'"
kill -TERM "$game_pid"
wait_exit 50

# --world lists it, with its live mark.
listed=$(XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home" timeout 30 "$binary" --world 2>"$work/world.err")
echo "$listed" | grep -Eq "^#$rank +$name +$tag +$score +Speed +live$" ||
  fail "--world printed '$listed' ($(cat "$work/world.err"))"

[ "$failures" = 0 ] && echo "a game played live reached the table: $said"
exit "$failures"
