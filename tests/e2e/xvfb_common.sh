# Shared pieces of the real-window tests: a private X server, the game started in its own
# working directory, key presses sent to its focused window, and screenshots of that window.
# Sourced by the test scripts; they set $binary, $data and $shots before calling start_game.

# window_test_setup: for a test script that has set $here and $shots: the game's launcher from
# the source tree, a scratch directory $work with the player's $home, cleaning up at exit, and
# fail() counting failures.
window_test_setup() {
  launcher="$here/../../dist/launch.sh"
  work=$(mktemp -d)
  home="$work/home"
  mkdir -p "$shots" "$home"
  trap window_test_cleanup EXIT
  failures=0
}
window_test_cleanup() {
  [ -n "${game_pid:-}" ] && kill -KILL "$game_pid" 2>/dev/null
  # The server is waited for, so that the next test finds its display free.
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# x_start: a private X server on a display number the server picks itself (-displayfd), so
# that runs started at the same moment never share one; returns once it answers. -noreset: by
# default the server starts afresh whenever its last client leaves (xdpyinfo here, each xdotool
# call), and a game connecting just then is dropped and runs without a display.
x_start() {
  local n=""
  : >"$work/display"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
  xvfb_pid=$!
  # Generous waits: on a loaded machine a server or a window can take seconds to appear.
  for _ in $(seq 600); do
    n=$(head -n 1 "$work/display")
    [ -n "$n" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$n" ]; then
    echo "FAIL: could not start Xvfb"
    return 1
  fi
  export DISPLAY=":$n"
  for _ in $(seq 300); do
    xdpyinfo >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  echo "FAIL: Xvfb on $DISPLAY does not answer"
  return 1
}

# start_game [options]: runs the game through $launcher (or, when $launcher is empty, $binary
# is an installed launcher itself) with $home as its XDG_DATA_HOME and $config_home (by default
# $home/config, never the tester's own settings) as its XDG_CONFIG_HOME, and finds its window.
start_game() {
  if [ -n "$launcher" ]; then
    XDG_DATA_HOME="$home" XDG_CONFIG_HOME="${config_home:-$home/config}" SDL_AUDIODRIVER=dummy "$launcher" "$binary" "$data" "$@" >"$work/stdout" 2>"$work/stderr" &
  else
    XDG_DATA_HOME="$home" XDG_CONFIG_HOME="${config_home:-$home/config}" SDL_AUDIODRIVER=dummy "$binary" "$@" >"$work/stdout" 2>"$work/stderr" &
  fi
  game_pid=$!
  window=""
  for _ in $(seq 300); do
    window=$(game_window)
    [ -n "$window" ] && break
    kill -0 "$game_pid" 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$window" ] || {
    echo "FAIL: no game window appeared; the game said: $(cat "$work/stdout" "$work/stderr" 2>/dev/null)"
    return 1
  }
  focus_window
}

# game_window: the game's visible window with the game's name. SDL makes its window more than
# once while the game starts (the first ones are gone a moment later, seen under qemu), so the
# newest is taken.
game_window() {
  xdotool search --onlyvisible --pid "$game_pid" --name '^Helixir$' 2>/dev/null | tail -n 1
}
focus_window() {
  timeout 10 xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
  timeout 10 xdotool windowfocus --sync "$window" >/dev/null 2>&1 || true
}

# press KEY [hold-seconds]: a real key press to the focused window.
press() {
  xdotool keydown "$1"
  sleep "${2:-0.15}"
  xdotool keyup "$1"
  sleep 0.25
}

# shot NAME: saves the window as $shots/NAME.png, scaled back to the game's 320x240. A window that
# SDL made anew since is taken, and focused, instead of the one that is gone: import of a window
# that is gone holds the X server and waits for a mouse click (it is stopped if it hangs anyway).
shot() {
  local newest
  newest=$(game_window)
  if [ -n "$newest" ] && [ "$newest" != "$window" ]; then
    window=$newest
    focus_window
  fi
  timeout 30 import -window "$window" "$work/raw.png"
  convert "$work/raw.png" -filter point -resize 320x240! "$shots/$1.png"
}

# colour_at NAME X Y: the 8-bit "r g b" of a pixel of a saved shot, in game coordinates.
colour_at() {
  convert "$shots/$1.png" -format "%[fx:int(255*p{$2,$3}.r)] %[fx:int(255*p{$2,$3}.g)] %[fx:int(255*p{$2,$3}.b)]" info:
}

# count_colour NAME X0 Y0 W H R G B TOL: pixels of a region within TOL of a colour.
count_colour() {
  # Matching pixels are marked with an odd colour first, so that black and white targets count right.
  convert "$shots/$1.png" -crop "$4x$5+$2+$3" +repage -fuzz "$9" -fill "rgb(1,2,3)" -opaque "rgb($6,$7,$8)" \
    -fuzz 0 -fill black +opaque "rgb(1,2,3)" -fill white -opaque "rgb(1,2,3)" -format "%[fx:int(mean*w*h)]" info:
}

wait_exit() {
  local i
  for i in $(seq "${1:-50}"); do
    kill -0 "$game_pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$game_pid" 2>/dev/null; then
    kill -KILL "$game_pid"
    wait "$game_pid" 2>/dev/null
    return 1
  fi
  wait "$game_pid"
}

# await NAME SECONDS CHECK...: takes screenshot NAME until the command CHECK succeeds (it may
# read the shot) or SECONDS pass; a slow machine then still sees the screen it waits for.
await() {
  local name=$1 seconds=$2 deadline
  shift 2
  deadline=$((SECONDS + seconds))
  while :; do
    shot "$name"
    "$@" && return 0
    [ "$SECONDS" -ge "$deadline" ] && return 1
    sleep 0.3
  done
}

# has_colour NAME X0 Y0 W H R G B TOL MIN: at least MIN pixels of the region near the colour.
has_colour() {
  [ "$(count_colour "$1" "$2" "$3" "$4" "$5" "$6" "$7" "$8" "$9")" -ge "${10}" ]
}
