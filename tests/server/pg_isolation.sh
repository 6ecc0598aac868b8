#!/usr/bin/env bash
# Two helixir-server processes that take submissions and two that verify them, on one PostgreSQL
# database (the scratch cluster ctest's fixture started: HELIXIR_TEST_POSTGRES_STATE). The two
# servers start at once (each applies the schema at start) and every replay is sent to both at
# once: each replay makes one entry and one job. Then the two verifying processes, two workers
# each (one a worker-only process that answers only its metrics), start at once on the full
# queue: each submission is verified once, by one worker; both servers show the same table.
# Usage: pg_isolation.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source_dir=$2
server=$build/helixir-server
fixture=$source_dir/fuzz/seeds/game.hxr
state=${HELIXIR_TEST_POSTGRES_STATE:?the scratch PostgreSQL is started by ctest (postgres fixture)}
cluster_url=$(cat "$state/url")
work=$(mktemp -d)
pids=()
cleanup() {
  local p
  for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  local log
  echo "FAIL: $*" >&2
  for log in "$work"/log.*; do
    echo "--- $log" >&2
    cat "$log" >&2 || true
  done
  exit 1
}

# A database of its own in the cluster.
database=isolation_$$
psql -q -v ON_ERROR_STOP=1 "$cluster_url" -c "CREATE DATABASE $database" || fail "cannot make the database"
db=${cluster_url%/*}/$database
sql() { psql -Atq -v ON_ERROR_STOP=1 "$db" -c "$1"; }

# start_server NAME WORKERS [OPTION...]: starts a server on a free port, in the background.
start_server() {
  local name=$1 workers=$2
  shift 2
  "$server" --listen 127.0.0.1:0 --db "$db" --workers "$workers" "$@" 2>"$work/log.$name" &
  pids+=($!)
}
# port_of NAME: the port it said it listens on (or, a worker-only process, answers its metrics on).
port_of() {
  local port='' i
  for i in $(seq 1 200); do
    port=$(sed -n 's/.*\(listening\|metrics\) on 127\.0\.0\.1:\([0-9]*\).*/\2/p' "$work/log.$1")
    [ -n "$port" ] && break
    : "$i"
    sleep 0.05
  done
  [ -n "$port" ] || fail "server $1 did not say its port"
  echo "$port"
}

# Both start at once, on an empty database.
start_server a 0
start_server b 0
base_a=http://127.0.0.1:$(port_of a)
base_b=http://127.0.0.1:$(port_of b)
[ "$(sql 'SELECT version FROM schema_version')" = 3 ] || fail "the schema"

# json FILE EXPR: a value of the JSON in FILE (EXPR in Python over `j`).
json() {
  python3 -c 'import json,sys; j=json.load(open(sys.argv[1])); print(eval(sys.argv[2]))' "$1" "$2"
}
metric() { # BASE NAME: its value at BASE/metrics
  curl -sS "$1/metrics" | awk -v n="$2" '$1 == n { print $2 }'
}

# The recorded game, and copies of it with another score in the header (their checksum made
# right): the game is proven, each copy refuted; all of them go through a verifier.
copies=6
python3 - "$fixture" "$work" "$copies" <<'PY'
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
open(sys.argv[2] + "/replay0.hxr", "wb").write(data)
for n in range(1, int(sys.argv[3]) + 1):
    copy = bytearray(data)
    struct.pack_into("<I", copy, 11, 1000 + n)
    struct.pack_into("<I", copy, len(copy) - 4, zlib.crc32(bytes(copy[:-4])) & 0xFFFFFFFF)
    open("%s/replay%d.hxr" % (sys.argv[2], n), "wb").write(copy)
PY

key=$(od -An -tx1 -N32 /dev/urandom | tr -d ' \n')
# submit BASE FILE OUT: sends FILE, writes "STATUS ID" to OUT.
submit() {
  local code
  code=$(curl -sS -o "$3.body" -w '%{http_code}' -X POST --data-binary @"$2" \
    -H 'Content-Type: application/octet-stream' -H "Authorization: Bearer $key" -H "X-Helixir-Name: ISO" \
    "$1/api/submissions")
  echo "$code $(json "$3.body" 'j.get("id", "")')" >"$3"
}

# Every replay to both servers at once.
senders=()
for n in $(seq 0 "$copies"); do
  submit "$base_a" "$work/replay$n.hxr" "$work/sent.a.$n" &
  senders+=($!)
  submit "$base_b" "$work/replay$n.hxr" "$work/sent.b.$n" &
  senders+=($!)
done
for p in "${senders[@]}"; do wait "$p" || fail "a submission could not be sent"; done
for n in $(seq 0 "$copies"); do
  expected=$(sha256sum "$work/replay$n.hxr" | cut -d' ' -f1)
  for s in a b; do
    [ "$(cat "$work/sent.$s.$n")" = "202 $expected" ] || fail "replay $n to $s: $(cat "$work/sent.$s.$n")"
  done
done

# One entry and one job per replay, though each came twice.
[ "$(sql 'SELECT count(*) FROM entries')" = $((copies + 1)) ] || fail "entries: $(sql 'SELECT count(*) FROM entries')"
[ "$(sql 'SELECT count(*) FROM jobs')" = $((copies + 1)) ] || fail "jobs: $(sql 'SELECT count(*) FROM jobs')"

# The verifying processes start at once, and their four workers go for the same oldest job. One
# of them only verifies, and answers nothing but its metrics.
start_server v 2
start_server w 2 --listen none --metrics 127.0.0.1:0
base_v=http://127.0.0.1:$(port_of v)
base_w=http://127.0.0.1:$(port_of w)
for i in $(seq 1 600); do
  [ "$(sql "SELECT count(*) FROM entries WHERE state = 'pending'")" = 0 ] && break
  : "$i"
  sleep 0.1
done
[ "$(sql "SELECT count(*) FROM entries WHERE state = 'pending'")" = 0 ] || fail "submissions left pending"

# One entry per replay, none left in the queue; the game proven, the copies refuted.
[ "$(sql 'SELECT count(*) FROM entries')" = $((copies + 1)) ] || fail "entries: $(sql 'SELECT count(*) FROM entries')"
[ "$(sql 'SELECT count(*) FROM jobs')" = 0 ] || fail "jobs left in the queue"
[ "$(sql "SELECT count(*) FROM entries WHERE state = 'proven'")" = 1 ] || fail "proven"
[ "$(sql "SELECT count(*) FROM entries WHERE state = 'refuted'")" = "$copies" ] || fail "refuted"
# Each verified once, by one worker or another.
runs_v=$(metric "$base_v" helixir_verifier_runs_total)
runs_w=$(metric "$base_w" helixir_verifier_runs_total)
[ $((runs_v + runs_w)) = $((copies + 1)) ] || fail "verifier runs: $runs_v and $runs_w for $((copies + 1)) replays"
[ "$(curl -sS -o /dev/null -w '%{http_code}' "$base_w/api/table?top=10")" = 404 ] ||
  fail "the worker-only process answers the table"
[ "$(curl -sS "$base_w/healthz")" = ok ] || fail "the worker-only process's /healthz"
# Both servers show the same table.
curl -sS -o "$work/table.a" "$base_a/api/table?top=10"
curl -sS -o "$work/table.b" "$base_b/api/table?top=10"
[ "$(json "$work/table.a" 'len(j["entries"])')" = 1 ] || fail "table: $(cat "$work/table.a")"
cmp -s "$work/table.a" "$work/table.b" || fail "the servers show different tables"

for p in "${pids[@]}"; do kill "$p"; done
for p in "${pids[@]}"; do wait "$p" || fail "a server did not stop cleanly on SIGTERM (status $?): $(tail -n 3 "$work"/log.* | tr "\n" " ")"; done
pids=()
psql -q "$cluster_url" -c "DROP DATABASE $database" || true
echo "isolation: two servers and two verifying processes on one PostgreSQL, each replay verified once ($runs_v + $runs_w runs)"
