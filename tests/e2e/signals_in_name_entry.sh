#!/usr/bin/env bash
# A score once earned is kept, whatever ends the game: the real binary in a real window under
# Xvfb plays a game to its name entry (on a fixed wall-clock second, without steering, so the
# game ends with a score that enters the shipped table), the player adds one letter, and then
# the game is asked to end by a signal or by the window's close button, or loses its X display
# (its connection killed, as a logout or a crashed server does). The score must be stored under
# that letter, the game end with status 0 (1 and the reason on standard error for the lost
# display) and no temporary file stay behind. A world table is set that does not answer: the
# game must also wait in the world outbox, to be sent at the next start, under the name stored
# when it has three letters, or else under the last whole name (ZZZ, set before each case). The last case sends the hang-up while the store
# waits for another copy's lock (held here by flock): the store finishes, without it.
#   signals_in_name_entry.sh GAME DATA_DIR SCORES_TOOL [SHOTS_DIR]
# GAME may be a wrapper that execs the game (under an emulator, say), with the same process id.
# HELIXIR_SIGNAL_WORLD=0 leaves the world outbox out (a game that reads no settings).
# HELIXIR_SIGNAL_CASES, rows of the table below separated by ';', runs those cases instead. The
# waits are for pixels and files, with room for a slow emulator; they cost nothing when quick.
set -u
# Job control: without it the game, started in the background, would inherit an ignored SIGINT.
set -m
binary=$1
data=$2
scores_tool=$3
shots=${4:-$PWD/screenshots}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/xvfb_common.sh"
window_test_setup
holder=""
# The lock's holder is a job of its own (set -m): its whole group goes, flock and its sleep.
trap '[ -n "$holder" ] && kill -- "-$holder" 2>/dev/null; window_test_cleanup' EXIT
export HELIXIR_FIXED_SECONDS=1234567
mkdir -p "$home/config/helixir"
echo "world = http://127.0.0.1:9" >"$home/config/helixir/settings.ini" # nothing listens there
x_start || exit 1

# Plays from the title to the name entry and adds the letter B; false when it did not get there.
to_name_entry() {
  local started=$SECONDS
  start_game || return 1
  await "$1-title" 120 has_colour "$1-title" 10 80 24 24 255 192 0 12% 20 || return 1
  echo "$1: the title after $((SECONDS - started)) s"
  press Return # "Start"
  press Return # "Strength"
  await "$1-entry" 240 has_colour "$1-entry" 70 180 150 25 255 128 0 10% 60 || return 1
  echo "$1: the name entry after $((SECONDS - started)) s"
  press Up
  press Return # adds B
}

# stored NAME: the saved table holds NAME with a score above 0.
stored() {
  "$scores_tool" --print-scores "$home/helixir/scores.txt" >"$work/scores" 2>&1 &&
    grep -q "^$1 [1-9][0-9]*$" "$work/scores"
}

leftovers() { ls "$home/helixir" | grep '\.tmp' || true; }
# in_outbox NAME: the world outbox holds a game under NAME.
in_outbox() { grep -qs "^name: $1$" "$home/helixir/world-outbox/"*.send; }

# until SECONDS CHECK...: true once the command CHECK succeeds, false when SECONDS pass first.
until_within() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -ge "$deadline" ] && return 1
    sleep 0.05
  done
}
lock_held() { ! flock -n "$home/helixir/scores.txt.lock" true; }
# The game holds the lock file open only while a store waits for or holds the lock.
game_in_store() { ls -l "/proc/$game_pid/fd" 2>/dev/null | grep -q 'scores\.txt\.lock$'; }

# signal (or close, or lost: the display) | what happens before it | name stored (the letter
# added and the one on offer)
cases=(
  "close|name entry|BB"
  "lost|name entry|BB"
  "TERM|name entry|BB"
  "INT|name entry|BB"
  "HUP|name entry|BB"
  "HUP|a store waiting for the lock|BBB"
)
[ -n "${HELIXIR_SIGNAL_CASES:-}" ] && IFS=';' read -r -a cases <<<"$HELIXIR_SIGNAL_CASES"
for row in "${cases[@]}"; do
  IFS='|' read -r signal moment name <<<"$row"
  what="$signal during $moment"
  rm -rf "$home/helixir"
  mkdir -p "$home/helixir"
  echo ZZZ >"$home/helixir/world-name"
  if ! to_name_entry "signal-$signal"; then
    fail "$what: the game did not reach the name entry; it said: $(cat "$work/stdout" "$work/stderr")"
    kill -KILL "$game_pid" 2>/dev/null
    continue
  fi
  holder=""
  if [ "$moment" != "name entry" ]; then
    flock "$home/helixir/scores.txt.lock" sleep 60 &
    holder=$!
    until_within 10 lock_held || fail "$what: flock did not take the lock"
    press Return; press Return; press Return # two more letters and the fourth that stores
    # The store waits for the lock a few seconds: the signal comes within that wait.
    until_within 60 game_in_store || fail "$what: the game did not wait for the lock"
  fi
  if [ "$signal" = close ]; then
    "$here/close_window.py" "$window" || fail "$what: the close request could not be sent"
  elif [ "$signal" = lost ]; then
    xdotool windowkill "$window" || fail "$what: the connection could not be killed"
  else
    kill "-$signal" "$game_pid"
  fi
  wait_exit 600
  rc=$?
  if [ -n "$holder" ]; then
    kill -- "-$holder" 2>/dev/null
    wait "$holder" 2>/dev/null
  fi
  expected=0
  [ "$signal" = lost ] && expected=1
  [ "$rc" = "$expected" ] || fail "$what: exit status $rc, expected $expected; stderr: $(cat "$work/stderr")"
  if [ "$signal" = lost ]; then
    grep -q '^Lost the connection to the X display' "$work/stderr" || fail "$what: no reason said: $(cat "$work/stderr")"
  fi
  stored "$name" || fail "$what: scores.txt lacks $name: $(tr '\n' ',' <"$work/scores"); stderr: $(cat "$work/stderr")"
  [ -z "$(leftovers)" ] || fail "$what: left $(leftovers)"
  world_name=$name
  [ "${#name}" = 3 ] || world_name=ZZZ
  [ "${HELIXIR_SIGNAL_WORLD:-1}" = 0 ] || in_outbox "$world_name" ||
    fail "$what: the world outbox lacks the game under $world_name: $(ls "$home/helixir/world-outbox" 2>&1); stderr: $(cat "$work/stderr")"
  if [ -n "$holder" ]; then
    grep -q "^Could not lock scores.txt.lock" "$work/stderr" || fail "$what: no word about the lock: $(cat "$work/stderr")"
  fi
done

[ "$failures" = 0 ] && echo "every signal in the name entry kept the score"
exit "$failures"
