#!/usr/bin/env bash
# The real helixir-server with a worker on PostgreSQL (the scratch cluster ctest's fixture started
# for the tests that restart it: HELIXIR_TEST_POSTGRES_STATE), restarted twice, cleanly and as after
# a crash, while clients send replays. A client keeps what was not answered 202 and sends it again,
# as the game's outbox does; a 4xx would be final. Afterwards every replay is there once and
# verified, nothing is left in the queue, and the server answers.
# Usage: pg_restart_service.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source_dir=$2
server=$build/helixir-server
fixture=$source_dir/fuzz/seeds/game.hxr
here=$(cd "$(dirname "$0")" && pwd)
state=${HELIXIR_TEST_POSTGRES_STATE:?the scratch PostgreSQL is started by ctest (postgres_restarts fixture)}
cluster_url=$(cat "$state/url")
work=$(mktemp -d)
pid=
cleanup() {
  if [ -n "$pid" ]; then kill -9 "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  echo "--- server log" >&2
  cat "$work/log" >&2 || true
  exit 1
}

database=restarts_$$
psql -q -v ON_ERROR_STOP=1 "$cluster_url" -c "CREATE DATABASE $database" || fail "cannot make the database"
db=${cluster_url%/*}/$database
sql() { psql -Atq -v ON_ERROR_STOP=1 "$db" -c "$1"; }

"$server" --listen 127.0.0.1:0 --db "$db" --workers 1 2>"$work/log" &
pid=$!
port=
for _ in $(seq 1 200); do
  port=$(sed -n 's/.*listening on 127\.0\.0\.1:\([0-9]*\),.*/\1/p' "$work/log")
  [ -n "$port" ] && break
  kill -0 "$pid" 2>/dev/null || fail "the server did not start"
  sleep 0.05
done
[ -n "$port" ] || fail "the server did not say its port"
base=http://127.0.0.1:$port

# The recorded game and copies of it with other scores (refuted).
copies=5
python3 - "$fixture" "$work" "$copies" <<'PY'
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
open(sys.argv[2] + "/replay0.hxr", "wb").write(data)
for n in range(1, int(sys.argv[3]) + 1):
    copy = bytearray(data)
    struct.pack_into("<I", copy, 11, 2000 + n)
    struct.pack_into("<I", copy, len(copy) - 4, zlib.crc32(bytes(copy[:-4])) & 0xFFFFFFFF)
    open("%s/replay%d.hxr" % (sys.argv[2], n), "wb").write(copy)
PY

# client N: sends replay N until it is answered 202, counting the answers that said "later".
key=$(od -An -tx1 -N32 /dev/urandom | tr -d ' \n')
client() {
  local n=$1 code later=0 try
  for try in $(seq 1 100); do
    code=$(curl -sS -m 30 -o "$work/body.$n" -w '%{http_code}' -X POST --data-binary @"$work/replay$n.hxr" \
      -H 'Content-Type: application/octet-stream' -H "Authorization: Bearer $key" -H "X-Helixir-Name: RST" \
      "$base/api/submissions" 2>/dev/null) || code=000
    case $code in
      202) echo "$later" >"$work/later.$n"; return 0 ;;
      5* | 000) later=$((later + 1)) ;;
      *) echo "replay $n refused: $code $(cat "$work/body.$n")" >"$work/refused.$n"; return 1 ;;
    esac
    : "$try"
    sleep 0.2
  done
  echo "replay $n: no 202 after 100 tries" >"$work/refused.$n"
  return 1
}

# The clients send one after another while PostgreSQL restarts under them.
(
  for n in $(seq 0 "$copies"); do
    client "$n" || exit 1
    sleep 0.3
  done
) &
clients=$!
sleep 0.4
"$here/postgres.sh" restart "$state" fast || fail "restart"
sleep 0.6
"$here/postgres.sh" restart "$state" immediate || fail "restart after a crash"
wait "$clients" || fail "$(cat "$work"/refused.* 2>/dev/null)"

# Every replay once, each verified by the worker, which went on after the restarts.
for _ in $(seq 1 600); do
  [ "$(sql "SELECT count(*) FROM entries WHERE state = 'pending'" 2>/dev/null)" = 0 ] && break
  sleep 0.1
done
[ "$(sql 'SELECT count(*) FROM entries')" = $((copies + 1)) ] || fail "entries: $(sql 'SELECT count(*) FROM entries')"
[ "$(sql "SELECT count(*) FROM entries WHERE state = 'pending'")" = 0 ] || fail "submissions left pending"
[ "$(sql 'SELECT count(*) FROM jobs')" = 0 ] || fail "jobs left in the queue"
[ "$(sql "SELECT count(*) FROM entries WHERE state = 'proven'")" = 1 ] || fail "proven"
[ "$(sql "SELECT count(*) FROM entries WHERE state = 'refuted'")" = "$copies" ] || fail "refuted"
[ "$(curl -sS "$base/healthz")" = ok ] || fail "healthz after the restarts"
kill "$pid"
wait "$pid" || fail "the server did not stop cleanly on SIGTERM"
pid=
psql -q "$cluster_url" -c "DROP DATABASE $database" || true
echo "PostgreSQL restarted twice under a server and its clients: every replay kept once and verified" \
  "($(cat "$work"/later.* | awk '{ s += $1 } END { print s + 0 }') answers said try later)"
