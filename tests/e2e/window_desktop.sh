#!/usr/bin/env bash
# The desktop window under a window manager (openbox), with the player's settings file: the
# window's scale and fullscreen from the file and from the command line (for one run only), a
# scale too large for the screen taken down to one that fits, and
# a game that pauses when another window takes the focus or when it is minimised.
# Screenshots stay in $shots.
set -u
binary=$1
data=$2
shots=${3:-$PWD/screenshots}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/xvfb_common.sh"
window_test_setup
trap 'kill "${other_pid:-}" "${wm_pid:-}" 2>/dev/null; window_test_cleanup' EXIT

# A second on which the player survives a minute without steering (see play_a_game.sh).
export HELIXIR_FIXED_SECONDS=1234576
export XDG_CONFIG_HOME="$work/config"
config_home=$XDG_CONFIG_HOME # the folder start_game gives the game
settings="$XDG_CONFIG_HOME/helixir/settings.ini"
unset SDL12COMPAT_WINDOW_SCALING

command -v openbox >/dev/null || { echo "FAIL: openbox is not installed (tools/packages.sh lists it)"; exit 1; }
x_start || exit 1
openbox --sm-disable >/dev/null 2>&1 &
wm_pid=$!
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
  sleep 0.1
done

# start: start_game, then the game's own visible window (SDL may make and drop a helper window
# first, which start_game can catch).
start() {
  start_game "$@" || return 1
  local found="" _
  for _ in $(seq 100); do
    found=$(xdotool search --onlyvisible --pid "$game_pid" --name '^Helixir$' 2>/dev/null | tail -n 1)
    [ -n "$found" ] && break
    sleep 0.1
  done
  [ -n "$found" ] || { echo "FAIL: the game's window is not visible"; return 1; }
  window=$found
  timeout 10 xdotool windowactivate --sync "$window" >/dev/null 2>&1
}

# await_size WxH: the game window's size becomes WxH within 10 s.
await_size() {
  local size="" _
  for _ in $(seq 100); do
    size=$(xdotool getwindowgeometry "$window" 2>/dev/null | sed -n 's/^ *Geometry: //p')
    [ "$size" = "$1" ] && return 0
    sleep 0.1
  done
  echo "(window size $size)"
  return 1
}
stop_game() {
  kill -TERM "$game_pid" 2>/dev/null
  wait_exit 50 || fail "$1: the game did not end on SIGTERM"
}
pause_shown() { has_colour "$1" 60 180 180 5 0 0 0 2% 800 && has_colour "$1" 90 95 100 25 255 255 0 10% 40; }

# 1. The command line's scale.
start --scale 2 || exit 1
await_size 640x480 || fail "--scale 2: the window is not 640x480"
stop_game "--scale 2"

# 1b. A scale too large for the 1024x768 screen: the largest that fits with room for a title bar,
# said once.
start --scale 8 || exit 1
await_size 960x720 || fail "--scale 8: the window is not 960x720, the largest that fits"
stop_game "--scale 8"
[ "$(cat "$work/stderr")" = "The window at scale 8 does not fit the 1024x768 desktop: scale 3 instead" ] ||
  fail "--scale 8: the game said: '$(cat "$work/stderr")'"

# 2. The file's scale and fullscreen; --window wins for this run and leaves the file alone.
mkdir -p "${settings%/*}"
printf '# mine\nscale = 1\nfullscreen = on\n' >"$settings"
cp "$settings" "$work/settings.before"
start --window || exit 1
await_size 320x240 || fail "scale = 1 with --window: the window is not 320x240"
stop_game "--window"
cmp -s "$settings" "$work/settings.before" || fail "--window changed the settings file: '$(cat "$settings")'"

# 3. Fullscreen from the file: the whole 1024x768 screen.
start || exit 1
await_size 1024x768 || fail "fullscreen = on: the window does not fill the screen"
stop_game "fullscreen = on"
grep -q "^fullscreen = on$" "$settings" || fail "the settings file lost its fullscreen line"
grep -q "" "$work/stderr" && fail "the game said: '$(cat "$work/stderr")'"

# 4. A game; it is minimised, then another window takes the focus: each time the pause menu opens.
printf 'scale = 2\n' >"$settings"
start || exit 1
await title 20 has_colour title 10 80 24 24 255 192 0 12% 20 || fail "title: no arrow"
press Return # "Start"
press Return # "Strength"
await game 10 has_colour game 5 5 100 16 255 128 0 10% 40 || fail "game: no orange score line"
pause_shown game && fail "the game began paused"
# Minimised during the game: back in the window, the pause menu is open.
timeout 10 xdotool windowminimize --sync "$window" >/dev/null 2>&1
sleep 1
kill -0 "$game_pid" 2>/dev/null || fail "the game ended while minimised"
timeout 10 xdotool windowactivate --sync "$window" >/dev/null 2>&1
await restored 10 pause_shown restored || fail "minimised and restored: no pause menu"

# A new game for the next check (the fixed second's game lasts about 40 s unsteered).
press Down   # "Quit to Title"
press Return
await title-again 20 has_colour title-again 10 80 24 24 255 192 0 12% 20 || fail "\"Quit to Title\": no title"
press Return # "Start"
press Return # "Strength"
await game-again 10 has_colour game-again 5 5 100 16 255 128 0 10% 40 || fail "second game: no score line"
pause_shown game-again && fail "the second game began paused"

# Another window takes the focus.
# (Away from the game's window, which the window manager centres, so that the shots see it whole.)
xmessage -geometry +0+0 "another window" 2>/dev/null &
other_pid=$!
other=""
for _ in $(seq 100); do
  other=$(xdotool search --classname xmessage 2>/dev/null | tail -n 1)
  [ -n "$other" ] && break
  sleep 0.1
done
[ -n "$other" ] || fail "the other window did not appear"
timeout 10 xdotool windowactivate --sync "$other" >/dev/null 2>&1
sleep 0.5
[ "$(xdotool getwindowfocus 2>/dev/null)" != "$window" ] || fail "the other window did not take the focus"
if ! kill -0 "$game_pid" 2>/dev/null; then
  wait "$game_pid"
  fail "the game ended (status $?) when another window took the focus: '$(cat "$work/stderr")'"
  exit "$failures"
fi
await focus-lost 10 pause_shown focus-lost || fail "another window took the focus: no pause menu"
# (The other window stays open: it ends with the test.)
timeout 10 xdotool windowactivate --sync "$window" >/dev/null 2>&1
timeout 10 xdotool windowfocus --sync "$window" >/dev/null 2>&1
shot focus-back
pause_shown focus-back || fail "back in the window: the pause menu is gone"

press Up # "Quit Game"
press Return
wait_exit 50
rc=$?
[ "$rc" = 0 ] || fail "\"Quit Game\" did not end the game with status 0 (rc $rc)"

[ "$failures" = 0 ] && echo "the desktop window checks passed; screenshots in $shots"
exit "$failures"
