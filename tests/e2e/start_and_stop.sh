#!/usr/bin/env bash
# Starts the real game binary as a player would and checks how it starts and ends:
# exit codes and messages of start-up failures, a silent game without a sound device,
# and a clean end on SIGTERM.
set -u
binary=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Runs the game for a moment, then asks it to end; sets rc, out, err.
run_briefly() {
  "$@" >"$work/out" 2>"$work/err" &
  local pid=$!
  sleep 1.5
  if ! kill -0 "$pid" 2>/dev/null; then
    wait "$pid"; rc=$?
    out=$(cat "$work/out"); err=$(cat "$work/err")
    alive=no
    return
  fi
  alive=yes
  kill -TERM "$pid"
  for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then kill -KILL "$pid"; fi
  wait "$pid"; rc=$?
  out=$(cat "$work/out"); err=$(cat "$work/err")
}

# 1. No usable video driver: exit code 1 and SDL's reason on standard error.
SDL_VIDEODRIVER=nosuch SDL_AUDIODRIVER=dummy "$binary" >"$work/out" 2>"$work/err"
rc=$?
[ "$rc" = 1 ] || fail "video driver missing: exit code $rc, expected 1"
grep -q "^Couldn't initialize SDL: ." "$work/err" || fail "video driver missing: stderr was '$(cat "$work/err")'"

# 2. No usable sound device: the game still runs, silently, and ends cleanly on SIGTERM.
run_briefly env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=nosuch "$binary"
[ "$alive" = yes ] || fail "audio driver missing: the game ended by itself (rc $rc, stderr '$err')"
[ "$rc" = 0 ] || fail "audio driver missing: exit code $rc after SIGTERM, expected 0"

# 3. An unknown option is reported on standard output, on a line of its own, and the game goes on.
# 4. The desktop build tries no kernel module and says nothing about one: that is all of stdout.
run_briefly env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$binary" -q
[ "$alive" = yes ] || fail "-q: the game ended by itself"
[ "$rc" = 0 ] || fail "-q: exit code $rc"
printf 'Invalid Parameter: -q!\n' | cmp -s - "$work/out" || fail "-q: stdout was '$out'"

# 5. With -r the desktop has no console menu to return to: the game still ends with status 0.
run_briefly env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$binary" -r
[ "$rc" = 0 ] || fail "-r: exit code $rc"

# 6. SIGTERM during the title's five-second splash ends the game then, not when the splash is over.
# (The bound is loose on purpose: a game that waited out the splash would take 3.5 s more.)
started=$(date +%s%N)
run_briefly env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$binary"
took=$(( ($(date +%s%N) - started) / 1000000 ))
[ "$rc" = 0 ] || fail "SIGTERM in the splash: exit code $rc"
[ "$took" -lt 4000 ] || fail "SIGTERM in the splash: the game ended only after $took ms"

# 7. No display: SDL would fall back to a driver that shows nothing and the game would run unseen.
# Without DISPLAY, WAYLAND_DISPLAY or a chosen SDL_VIDEODRIVER it ends at once with a word.
started=$(date +%s%N)
env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy timeout 2 "$binary" >"$work/out" 2>"$work/err"
rc=$?
took=$(( ($(date +%s%N) - started) / 1000000 ))
[ "$rc" = 1 ] || fail "no display: exit code $rc after $took ms, expected 1"
grep -q "^No display: set DISPLAY or WAYLAND_DISPLAY, or choose SDL_VIDEODRIVER$" "$work/err" ||
  fail "no display: stderr was '$(cat "$work/err")'"

# 8. Temporary files of saves whose process is gone are removed at the start; those of a save
# that may still be going on (a live process) and anything else stay.
gone=$(sh -c 'echo $$')
touch "scores.txt.tmp$gone" "scores.txt.tmp$gone.1" "scores.txt.tmp$$" "scores.txt.tmp$gone.x"
run_briefly env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$binary"
for f in "scores.txt.tmp$gone" "scores.txt.tmp$gone.1"; do
  [ -e "$f" ] && fail "$f of a process that is gone was left"
done
for f in "scores.txt.tmp$$" "scores.txt.tmp$gone.x"; do
  [ -e "$f" ] || fail "$f was removed"
done

# 9. A hang-up (the terminal that started the game closed) ends the game as SIGTERM does.
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$binary" >"$work/out" 2>"$work/err" &
pid=$!
sleep 1.5
kill -HUP "$pid"
for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && kill -KILL "$pid"
wait "$pid"
rc=$?
[ "$rc" = 0 ] || fail "SIGHUP: exit code $rc, expected 0"

[ "$failures" = 0 ] && echo "all start-and-stop checks passed"
exit "$failures"
