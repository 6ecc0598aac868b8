#!/usr/bin/env bash
# The world table's figures, by hand (not part of ./test.sh): the verifier's rate on three-minute
# games, submission-to-proven latency under a steady load from wrk with 1, 2 and 4 workers on
# SQLite and PostgreSQL, the table's reads with a million entries in PostgreSQL, and the
# server's peak memory. Prints a markdown table on standard output.
#
# Usage: bench/server/run.sh [--quick] [BUILD_DIR]     (BUILD_DIR default build-tests)
# BENCH_READS_ONLY=1 measures the reads alone.
#
# Latency: wrk posts the replays in turn at a steady pace; poll.py asks GET
# /api/submissions/<id> every 20 ms and notes when each left pending; the time it arrived is the
# entry's `received` (milliseconds) read from the database after the run. So a latency is
# exact to about 20 ms plus one poll.
set -euo pipefail
self=$(realpath "$0")
cd "$(dirname "$self")/../.."
here=bench/server
# The load generator, beside what the tests already install (PostgreSQL, curl, jq).
source tools/packages.sh
helixir_ensure_packages wrk "${HELIXIR_SERVER_PACKAGES[@]}"
quick=0
if [ "${1:-}" = --quick ]; then
  quick=1
  shift
fi
args=("$@")
[ "$quick" = 0 ] || args=(--quick "$@")
build=${1:-build-tests}
# The PostgreSQL rows need a server: tests/server/postgres.sh starts a scratch cluster (fsync off,
# as in the tests) and runs this script again inside it.
if [ -z "${HELIXIR_TEST_POSTGRES_URL:-}" ] && [ "${BENCH_POSTGRES:-1}" = 1 ]; then
  exec tests/server/postgres.sh run "$self" "${args[@]}"
fi
[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
nice -n 5 cmake --build "$build" -j2 --target helixir helixir-server helixir-verifier replay_gen >/dev/null
server_bin=$(realpath "$build/helixir-server")
verifier=$(realpath "$build/helixir-verifier")

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
note() { echo "$*" >&2; }
now_ms() { date +%s%3N; }

# The replays: games played to their end by replay_gen with random steering (most last 5 to 50
# seconds: a game ends when any creature loses its last segment), each proven by `helixir
# --verify`. The cost of a three-minute game is found from their spread of lengths.
reads_only=${BENCH_READS_ONLY:-0}
count=$((quick ? 40 : 150))
[ "$reads_only" = 0 ] || count=3
note "Recording $count games..."
"$build/bench/replay_gen" "$work/replays" "$count" 0 "${BENCH_SEED:-7}" >"$work/frames.txt" 2>"$work/gen.log"
for f in "$work"/replays/*.hxr; do
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$build/helixir" --verify "$f" >"$work/verify.txt" 2>&1 ||
    { note "helixir --verify does not prove $f:"; cat "$work/verify.txt" >&2; exit 1; }
  realpath "$f"
done >"$work/list.txt"
sha256sum "$work"/replays/*.hxr | cut -d' ' -f1 >"$work/ids.txt"
frames=$(awk '{ s += $2 } END { printf "%d", s / NR }' "$work/frames.txt")
note "Mean length: $frames frames."

row() { printf '| %s | %s |\n' "$1" "$2"; }
echo "| measure | figure |"
echo "| --- | --- |"
row "machine" "$(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg) at the start"
row "replays sent" "$count distinct games, $frames frames on average ($(awk -v f="$frames" 'BEGIN { printf "%.1f", f / 30 }') s at 30 a second)"

if [ "$reads_only" = 0 ]; then
# The verifier alone, as the service runs it: P serving processes judge every replay once.
declare -A verifier_rate
for p in 1 2; do
  verifier_rate[$p]=$(python3 "$here/verifier_cost.py" rate "$verifier" "$p" "$work"/replays/*.hxr)
  row "helixir-verifier's serving mode directly, $p at a time" "${verifier_rate[$p]} proven/s (elapsed)"
done
read -r fixed_ms frame_us minutes3_ms start_ms empty_ms <<<"$(python3 "$here/verifier_cost.py" cost "$verifier" "$work"/replays/*.hxr)"
single=$(awk -v ms="$minutes3_ms" 'BEGIN { printf "%.2f", 1000 / ms }')
row "verifier CPU time (user + system) of a replay's child, fitted over the $count games" "$fixed_ms ms a run + $frame_us µs a frame; the serving process costs $start_ms ms once, where loading the program for every replay cost $empty_ms ms each"
row "a three-minute game (5400 frames), CPU time" "$minutes3_ms ms: $single proven/s per core, $(awk -v r="$single" -v c="$(nproc)" 'BEGIN { printf "%.1f", r * c }') on $(nproc) idle cores"
/usr/bin/time -v "$verifier" <"$(head -1 "$work/list.txt")" >/dev/null 2>"$work/vtime" || true
row "one verifier run" "$(sed -n 's/.*User time (seconds): *//p' "$work/vtime") s user, $(sed -n 's/.*System time (seconds): *//p' "$work/vtime") s system, $(sed -n 's/.*Maximum resident set size (kbytes): *//p' "$work/vtime") kB peak"
row "cores for a million submissions a day" "$(awk -v r="$single" 'BEGIN { d = 1e6 / 86400; printf "%.1f (1,000,000 / 86,400 s = %.1f a second, / %.2f a core); 3x that for a peak hour three times the mean", d / r, d, r }')"

fi

free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

# serve DB WORKERS: starts the server, sets $port and $server_pid.
serve() {
  port=$(free_port)
  "$server_bin" --listen "127.0.0.1:$port" --db "$1" --workers "$2" --behind-proxy 2>>"$work/server.log" &
  server_pid=$!
  pids+=("$server_pid")
  for _ in $(seq 100); do
    curl -fs "http://127.0.0.1:$port/healthz" >/dev/null && return 0
    sleep 0.1
  done
  note "the server did not start"
  cat "$work/server.log" >&2
  exit 1
}
stop() {
  kill "$server_pid"
  wait "$server_pid" 2>/dev/null || true
}
peak_kb() { sed -n 's/^VmHWM:[[:space:]]*\([0-9]*\).*/\1/p' "/proc/$server_pid/status"; }

# received DB: "id ms" of every entry.
received() {
  case $1 in
    postgresql:*) psql -qAtF' ' "$1" -c 'SELECT id, received FROM entries' ;;
    *) sqlite3 -separator ' ' "$1" 'SELECT id, received FROM entries' ;;
  esac
}

# load DB WORKERS DELAY_MS CONNECTIONS: sends every replay through wrk; prints
# "p50 p99 rate_proven_per_s peak_kb sent_per_s".
load() {
  local db=$1 workers=$2 delay=$3 connections=$4
  serve "$db" "$workers"
  local seconds
  seconds=$(awk -v n="$count" -v d="$delay" -v c="$connections" 'BEGIN { s = n * (d + 5) / 1000 / c; printf "%d", s + 1.999 }')
  python3 "$here/poll.py" "http://127.0.0.1:$port" "$work/ids.txt" 600 $((connections * 4)) >"$work/final.txt" &
  local poller=$!
  BENCH_REPLAYS=$work/list.txt BENCH_DELAY_MS=$delay wrk -t1 -c"$connections" -d"${seconds}s" \
    -s "$here/submit.lua" "http://127.0.0.1:$port" >"$work/wrk.txt" 2>&1
  wait "$poller"
  local kb
  kb=$(peak_kb)
  stop
  received "$db" >"$work/received.txt"
  awk -v kb="$kb" -v n="$count" -v secs="$seconds" '
    NR == FNR { at[$1] = $2; next }
    ($1 in at) { lat[++k] = $2 - at[$1]; if (first == "" || at[$1] < first) first = at[$1]; if ($2 > last) last = $2 }
    END {
      if (k == 0) { print "n/a n/a n/a", kb, "n/a"; exit }
      for (i = 1; i <= k; i++) for (j = i + 1; j <= k; j++) if (lat[j] < lat[i]) { t = lat[i]; lat[i] = lat[j]; lat[j] = t }
      p50 = lat[int((k - 1) * 0.50) + 1]; p99 = lat[int((k - 1) * 0.99) + 1]
      printf "%d %d %.2f %d %.2f %d\n", p50, p99, k * 1000 / (last - first), kb, n / secs, k
    }' "$work/received.txt" "$work/final.txt"
}

# One database kind: a burst (every replay at once) for the rate, then a steady load at about
# 60 % of it for the latency, with 1, 2 and 4 workers.
measure_db() {
  local kind=$1 make_db=$2
  for workers in 1 2 4; do
    local burst steady rate delay
    $make_db
    burst=$(load "$db_name" "$workers" 0 4)
    rate=$(echo "$burst" | cut -d' ' -f3)
    # Steady: two connections, each waiting so that the pair sends 60 % of the burst's rate.
    delay=$(awk -v r="$rate" 'BEGIN { printf "%d", 2 * 1000 / (0.6 * r) }')
    $make_db
    steady=$(load "$db_name" "$workers" "$delay" 2)
    read -r p50 p99 _ kb sent done_count <<<"$steady"
    row "$kind, $workers worker(s): proven/s under a burst" "$rate (all $count sent at once; peak memory $(echo "$burst" | cut -d' ' -f4) kB)"
    row "$kind, $workers worker(s): submission to proven, about $sent sent/s" "p50 $p50 ms, p99 $p99 ms ($done_count verdicts; peak memory $kb kB)"
  done
}

n_sqlite=0
# Each run on a database of its own, named in $db_name.
sqlite_db() {
  n_sqlite=$((n_sqlite + 1))
  db_name=$work/world-$n_sqlite.sqlite
}
note "SQLite..."
[ "$reads_only" = 1 ] || measure_db SQLite sqlite_db

[ -n "${HELIXIR_TEST_POSTGRES_URL:-}" ] || exit 0
pg=$HELIXIR_TEST_POSTGRES_URL
n_pg=0
# A fresh database of the cluster for each run.
pg_db() {
  n_pg=$((n_pg + 1))
  psql -qAt "$pg" -c "CREATE DATABASE bench$n_pg" >/dev/null
  db_name=${pg%/*}/bench$n_pg
}
note "PostgreSQL..."
[ "$reads_only" = 1 ] || measure_db PostgreSQL pg_db

# Reads: a million proven entries, made in bulk with SQL in the schema the server made, then wrk
# on the table's GETs (no workers: nothing else runs).
entries=$((quick ? 100000 : 1000000))
pg_db
db=$db_name
serve "$db" 0
curl -fs -o /dev/null -H 'Authorization: Bearer '"$(printf 'ab%.0s' $(seq 32))" -H 'X-Helixir-Name: ONE' \
  --data-binary @"$(head -1 "$work/list.txt")" "http://127.0.0.1:$port/api/submissions"
rules=$(psql -qAt "$db" -c 'SELECT rules FROM entries LIMIT 1')
note "Filling PostgreSQL with $entries entries..."
# The counts the server keeps as entries change are made once after the load, as a migration makes
# them: kept row by row, a million changes of one season's row in one transaction would each walk
# the row's earlier versions.
psql -qAt "$db" >/dev/null <<SQL
ALTER TABLE entries DISABLE TRIGGER entries_count_shown;
INSERT INTO entries (id, replay, rules, character, score, frames, name, key_hash, tag, live, received, state, verdict)
SELECT md5(i::text) || md5((-i)::text), NULL, $rules, i % 3, (i::bigint * 2654435761) % 500000, 5400, 'AAA',
       md5((i / 10)::text) || md5((i / 10)::text),
       substr(a, ((i / 10) >> 15) % 32 + 1, 1) || substr(a, ((i / 10) >> 10) % 32 + 1, 1) ||
       substr(a, ((i / 10) >> 5) % 32 + 1, 1) || substr(a, (i / 10) % 32 + 1, 1),
       i % 2 = 0, 1700000000000 + i, 'proven', 'proven'
FROM generate_series(1, $entries) AS i, (SELECT '0123456789ABCDEFGHJKMNPQRSTVWXYZ'::text AS a) AS alphabet;
ALTER TABLE entries ENABLE TRIGGER entries_count_shown;
UPDATE seasons s SET shown = (SELECT count(*) FROM entries e
  WHERE e.rules = s.rules AND e.state = 'proven' AND NOT e.hidden AND NOT e.deleted);
DELETE FROM shown_scores;
INSERT INTO shown_scores (rules, score, shown) SELECT rules, score, count(*) FROM entries
  WHERE state = 'proven' AND NOT hidden AND NOT deleted GROUP BY rules, score;
DELETE FROM shown_bands;
INSERT INTO shown_bands (rules, band, shown) SELECT rules, score / 1024, sum(shown) FROM shown_scores
  GROUP BY rules, score / 1024;
VACUUM ANALYZE entries;
VACUUM ANALYZE shown_scores;
VACUUM ANALYZE shown_bands;
SQL
mid=$(psql -qAt "$db" -c "SELECT id FROM entries WHERE state = 'proven' ORDER BY score DESC, received, id OFFSET $((entries / 2)) LIMIT 1")
tag=$(psql -qAt "$db" -c "SELECT tag FROM entries WHERE id = '$mid'")
# read_p NAME PATH: wrk's p50 and p99 for PATH, two connections for 10 s.
read_p() {
  wrk -t1 -c2 -d"$((quick ? 5 : 10))s" --latency "http://127.0.0.1:$port$2" >"$work/wrk.txt" 2>&1
  local p50 p99 rps
  p50=$(awk '$1 == "50%" { print $2 }' "$work/wrk.txt")
  p99=$(awk '$1 == "99%" { print $2 }' "$work/wrk.txt")
  rps=$(awk '$1 == "Requests/sec:" { print $2 }' "$work/wrk.txt")
  row "PostgreSQL, $entries entries: $1" "p50 $p50, p99 $p99 ($rps requests/s, 2 connections)"
}
read_p "GET /api/table?top=100" "/api/table?top=100"
read_p "GET /api/table?top=10" "/api/table?top=10"
read_p "GET /api/table?around=<mid-table id>&n=5" "/api/table?around=$mid&n=5"
read_p "GET /api/submissions/<mid-table id> (with its rank)" "/api/submissions/$mid"
read_p "GET /api/table?tag=<a tag of 10 entries>" "/api/table?tag=$tag"
row "server peak memory after the reads" "$(peak_kb) kB"
stop
row "machine load at the end" "$(cut -d' ' -f1-3 /proc/loadavg)"
