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

# 3. An unknown option is reported on standard output without a line break and the game goes on.
run_briefly env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$binary" -q
[ "$alive" = yes ] || fail "-q: the game ended by itself"
[ "$rc" = 0 ] || fail "-q: exit code $rc"
case "$out" in
  "Invalid Parameter: -q!"*) ;;
  *) fail "-q: stdout was '$out'" ;;
esac

# 4. The desktop build runs no module commands and says so the way the handheld does without its module.
case "$out" in
  *"MMU hack failed"*) ;;
  *) fail "stdout lacks 'MMU hack failed': '$out'" ;;
esac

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

[ "$failures" = 0 ] && echo "all start-and-stop checks passed"
exit "$failures"
