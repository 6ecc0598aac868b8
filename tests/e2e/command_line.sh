#!/usr/bin/env bash
# The real binary's command line: --help and --version answer and end at once without opening
# anything, an unknown option is reported on a line of its own and the game goes on, and so does
# an unusable --scale, with the numbers it takes.
set -u
binary=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
# The player's own settings stay out of the test.
export XDG_CONFIG_HOME="$work/config"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# No display and no sound device: an answer that started SDL would fail or hang here.
for option in --help --version; do
  timeout 10 env -u DISPLAY SDL_VIDEODRIVER=nosuch SDL_AUDIODRIVER=nosuch "$binary" "$option" -r >"$work/out" 2>"$work/err"
  rc=$?
  [ "$rc" = 0 ] || fail "$option: exit code $rc"
  [ -s "$work/err" ] && fail "$option: stderr was '$(cat "$work/err")'"
  case "$option" in
    --version) [ "$(cat "$work/out")" = "helixir 1.0" ] || fail "--version printed '$(cat "$work/out")'" ;;
    --help)
      head -n 1 "$work/out" | grep -qx "Usage: helixir \[options\]" || fail "--help: first line '$(head -n 1 "$work/out")'"
      for name in --help --version --fullscreen --window "--scale N" "--replay FILE" "--speed N" "--verify FILE" --world -r; do
        grep -q "^  $name  " "$work/out" || fail "--help does not list $name: '$(cat "$work/out")'"
      done
      ;;
  esac
done

# --help wins wherever it stands, over the replay options too.
timeout 10 env -u DISPLAY SDL_VIDEODRIVER=nosuch "$binary" --replay "$work/none.hxr" --help >"$work/out" 2>"$work/err"
rc=$?
[ "$rc" = 0 ] || fail "--replay F --help: exit code $rc"
head -n 1 "$work/out" | grep -qx "Usage: helixir \[options\]" || fail "--replay F --help: '$(head -n 1 "$work/out")'"

# The replay options in the --opt=VALUE form: a check of a file that is not there says so and
# ends with 2 at once, without a window; every unknown option is said in this run too.
for form in "--verify=$work/none.hxr" "--verify $work/none.hxr"; do
  # shellcheck disable=SC2086
  timeout 10 env -u DISPLAY SDL_VIDEODRIVER=nosuch "$binary" $form --scale 9 --bogus >"$work/out" 2>"$work/err"
  rc=$?
  [ "$rc" = 2 ] || fail "$form: exit code $rc"
  grep -q "^Cannot verify $work/none.hxr: " "$work/err" || fail "$form: stderr was '$(cat "$work/err")'"
  [ "$(cat "$work/out")" = '--scale takes a whole number from 1 to 8, not "9": the run goes on without it
Invalid Parameter: --bogus!' ] || fail "$form: stdout was '$(cat "$work/out")'"
done
# A replay option without its value: said once, as what it takes; the option is not called invalid.
for option in --replay --verify; do
  timeout 10 env -u DISPLAY SDL_VIDEODRIVER=nosuch "$binary" "$option" >"$work/out" 2>"$work/err"
  rc=$?
  [ "$rc" = 2 ] || fail "$option alone: exit code $rc"
  [ -s "$work/out" ] && fail "$option alone: stdout was '$(cat "$work/out")'"
  [ "$(cat "$work/err")" = "$option needs a file" ] || fail "$option alone: stderr was '$(cat "$work/err")'"
done
timeout 10 env -u DISPLAY SDL_VIDEODRIVER=nosuch "$binary" --replay=x.hxr --speed=9 >"$work/out" 2>"$work/err"
rc=$?
[ "$rc" = 2 ] || fail "--speed=9: exit code $rc"
grep -q "from 1 to 8" "$work/err" || fail "--speed=9: stderr was '$(cat "$work/err")'"

# --world: the table the settings name; with none set, or one nobody answers at, a sentence and
# status 1 at once, without a window.
timeout 10 env -u DISPLAY SDL_VIDEODRIVER=nosuch "$binary" --world >"$work/out" 2>"$work/err"
rc=$?
[ "$rc" = 1 ] || fail "--world without a table: exit code $rc"
[ "$(cat "$work/err")" = "No world table is set: add a line \"world = URL\" to $work/config/helixir/settings.ini" ] ||
  fail "--world without a table: stderr was '$(cat "$work/err")'"
mkdir -p "$work/config/helixir"
echo "world = http://127.0.0.1:1/" >"$work/config/helixir/settings.ini"
timeout 30 env -u DISPLAY SDL_VIDEODRIVER=nosuch "$binary" --world >"$work/out" 2>"$work/err"
rc=$?
[ "$rc" = 1 ] || fail "--world with nobody there: exit code $rc"
[ -s "$work/out" ] && fail "--world with nobody there: stdout was '$(cat "$work/out")'"
grep -q "^The world table at http://127.0.0.1:1/ cannot be reached: " "$work/err" ||
  fail "--world with nobody there: stderr was '$(cat "$work/err")'"
rm -r "$work/config/helixir"

# An unknown option: its message ends with a newline, and the game still starts and runs.
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$binary" --nosuch --scale 12 >"$work/out" 2>"$work/err" &
pid=$!
sleep 1.5
if kill -0 "$pid" 2>/dev/null; then
  kill -TERM "$pid"
  wait "$pid"
  rc=$?
  [ "$rc" = 0 ] || fail "--nosuch: exit code $rc after SIGTERM"
else
  fail "--nosuch: the game ended by itself: '$(cat "$work/out" "$work/err")'"
fi
[ "$(head -n 2 "$work/out")" = 'Invalid Parameter: --nosuch!
--scale takes a whole number from 1 to 8, not "12": the run goes on without it' ] ||
  fail "--nosuch --scale 12: stdout was '$(cat "$work/out")'"

[ "$failures" = 0 ] && echo "all command-line checks passed"
exit "$failures"
