#!/usr/bin/env bash
# The real helixir-server on a free port with a scratch SQLite file, sent real replays with curl:
# the recorded game is proven, a tampered copy refuted; garbage, a huge body, other rules and a
# bad name are refused with their reasons before any verifier runs; the same bytes twice make one
# entry; a kill -9 right after the 202 loses nothing; the table, the replay and the page work.
# Usage: server_api.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
source_dir=$2
server=$build/helixir-server
fixture=$source_dir/fuzz/seeds/game.hxr
work=$(mktemp -d)
# The verifier children's folders go here too.
export TMPDIR=$work
pid=
worker=
cleanup() {
  if [ -n "$pid" ]; then kill -9 "$pid" 2>/dev/null || true; fi
  if [ -n "$worker" ]; then kill -9 "$worker" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  echo "--- server log" >&2
  cat "$work/log" >&2 || true
  exit 1
}

# start_server DB WORKERS [more options]: starts it in the background on a free port; sets pid, base.
start_server() {
  local db=$1 workers=$2
  shift 2
  : >"$work/log"
  "$server" --listen 127.0.0.1:0 --db "$db" --workers "$workers" "$@" 2>>"$work/log" &
  pid=$!
  disown "$pid" # killed on purpose below: no message from the shell for it
  local port=
  for _ in $(seq 1 200); do
    port=$(sed -n 's/.*listening on 127\.0\.0\.1:\([0-9]*\),.*/\1/p' "$work/log")
    [ -n "$port" ] && break
    kill -0 "$pid" 2>/dev/null || fail "the server did not start"
    sleep 0.05
  done
  [ -n "$port" ] || fail "the server did not say its port"
  base=http://127.0.0.1:$port
}

key_a=$(od -An -tx1 -N32 /dev/urandom | tr -d ' \n')
key_b=$(od -An -tx1 -N32 /dev/urandom | tr -d ' \n')

# submit FILE NAME KEY [TICKET]: prints the status; the answer's body is in $work/body.
submit() {
  local ticket=()
  [ $# -ge 4 ] && ticket=(-H "X-Helixir-Ticket: $4")
  curl -sS -o "$work/body" -w '%{http_code}' -X POST --data-binary @"$1" \
    -H 'Content-Type: application/octet-stream' -H "Authorization: Bearer $3" -H "X-Helixir-Name: $2" \
    "${ticket[@]}" "$base/api/submissions"
}

# json FILE FILTER: a value of the JSON in FILE.
json() {
  jq -r "$2" "$1"
}

expect_refusal() { # WHAT STATUS REASON FILE NAME KEY
  local status
  status=$(submit "$4" "$5" "$6")
  [ "$status" = "$2" ] || fail "$1: status $status, not $2: $(cat "$work/body")"
  [ "$(json "$work/body" '.error')" = "$3" ] || fail "$1: $(cat "$work/body")"
}

metric() { # NAME: its value at /metrics
  curl -sS "$base/metrics" | awk -v n="$1" '$1 == n { print $2 }'
}

# wait_state ID STATE: polls the submission until it reaches STATE.
wait_state() {
  for _ in $(seq 1 400); do
    curl -sS -o "$work/status" "$base/api/submissions/$1"
    [ "$(json "$work/status" '.state')" = "$2" ] && return 0
    sleep 0.05
  done
  fail "submission $1 did not become $2: $(cat "$work/status")"
}

# with_header FILE OFFSET HEX8: a copy of FILE with 4 little-endian bytes at OFFSET replaced and
# its CRC-32 made right again.
with_header() {
  python3 - "$1" "$2" "$3" "$4" <<'PY'
import struct, sys, zlib
data = bytearray(open(sys.argv[1], "rb").read())
struct.pack_into("<I", data, int(sys.argv[2]), int(sys.argv[3], 16))
struct.pack_into("<I", data, len(data) - 4, zlib.crc32(bytes(data[:-4])) & 0xFFFFFFFF)
open(sys.argv[4], "wb").write(data)
PY
}

start_server "$work/world.sqlite" 1
[ "$(curl -sS "$base/healthz")" = ok ] || fail "healthz"

# Refusals, none of which reaches the verifier.
head -c 5000 /dev/urandom >"$work/garbage"
expect_refusal "garbage" 400 malformed "$work/garbage" AAA "$key_a"
head -c $((3 * 1024 * 1024)) /dev/zero >"$work/huge"
expect_refusal "a huge body" 413 too-large "$work/huge" AAA "$key_a"
# Without "Expect: 100-continue" too: refused from its length, and the connection is dropped.
code=$(curl -sS -o "$work/body" -w '%{http_code}' -X POST --data-binary @"$work/huge" -H 'Expect:' \
  -H "Authorization: Bearer $key_a" -H "X-Helixir-Name: AAA" "$base/api/submissions" || true)
[ "$code" = 413 ] || [ "$code" = 000 ] || fail "a huge body sent at once: $code"
with_header "$fixture" 6 0badf00d "$work/other-rules.hxr"
expect_refusal "other rules" 409 other-rules "$work/other-rules.hxr" AAA "$key_a"
json "$work/body" '.message' | grep -q "recorded by rules 0badf00d; this table takes rules" ||
  fail "other rules are not named: $(cat "$work/body")"
expect_refusal "a bad name" 400 bad-name "$fixture" ab1 "$key_a"
expect_refusal "a bad key" 401 bad-key "$fixture" ABC "${key_a^^}"
[ "$(metric helixir_verifier_runs_total)" = 0 ] || fail "a refused submission reached the verifier"
[ "$(metric 'helixir_refusals_total{reason="too-large"}')" = 2 ] || fail "the refusals are not counted"

# The recorded game is proven; the same bytes again make no second entry.
status=$(submit "$fixture" ABC "$key_a")
[ "$status" = 202 ] || fail "the recorded game: $status $(cat "$work/body")"
id=$(json "$work/body" '.id')
[ "$id" = "$(sha256sum "$fixture" | cut -d' ' -f1)" ] || fail "the id is not the replay's SHA-256"
wait_state "$id" proven
[ "$(json "$work/status" '.rank')" = 1 ] || fail "rank: $(cat "$work/status")"
status=$(submit "$fixture" XYZ "$key_a")
[ "$status" = 202 ] || fail "the same bytes again: $status"
[ "$(json "$work/body" '.id')" = "$id" ] || fail "the same bytes again: another id"

# A tampered copy (the score raised, its checksum made right) is refuted.
with_header "$fixture" 11 0000031c "$work/tampered.hxr"
status=$(submit "$work/tampered.hxr" ABC "$key_a")
[ "$status" = 202 ] || fail "the tampered copy: $status $(cat "$work/body")"
tampered=$(json "$work/body" '.id')
wait_state "$tampered" refuted
json "$work/status" '.verdict' | grep -q "Not verified: the replay says 796" || fail "verdict: $(cat "$work/status")"
[ "$(metric helixir_verifier_runs_total)" = 2 ] || fail "verifier runs: $(metric helixir_verifier_runs_total)"

# The table: one entry, with its replay, which the game itself proves.
curl -sS -o "$work/table" "$base/api/table?top=10"
[ "$(json "$work/table" '.entries | length')" = 1 ] || fail "table: $(cat "$work/table")"
[ "$(json "$work/table" '.entries[0].score')" = 795 ] || fail "table: $(cat "$work/table")"
[ "$(json "$work/table" '.entries[0].character')" = Speed ] || fail "table: $(cat "$work/table")"
[ "$(json "$work/table" '.entries[0].live')" = false ] || fail "table: $(cat "$work/table")"
tag=$(json "$work/table" '.entries[0].tag')
curl -sS -o "$work/download.hxr" "$base$(json "$work/table" '.entries[0].replay')"
cmp -s "$work/download.hxr" "$fixture" || fail "the downloaded replay differs"
if [ -x "$build/helixir" ]; then
  (cd "$work" && "$build/helixir" --verify download.hxr >/dev/null) || fail "helixir --verify the download"
fi
curl -sS -o "$work/bytag" "$base/api/table?tag=$tag"
[ "$(json "$work/bytag" '.entries[0].id')" = "$id" ] || fail "by tag: $(cat "$work/bytag")"
curl -sS -o "$work/seasons" "$base/api/seasons"
[ "$(json "$work/seasons" '.seasons[0].current')" = true ] || fail "seasons: $(cat "$work/seasons")"

# A moderator hides it with a reason (logged), and shows it again.
"$server" hide "$id" --reason "name under review" --db "$work/world.sqlite" >/dev/null || fail "hide"
[ "$(curl -sS "$base/api/table?top=10" | jq '.entries | length')" = 0 ] ||
  fail "a hidden entry is still shown"
curl -sS -o "$work/status" "$base/api/submissions/$id"
[ "$(json "$work/status" '.state')" = hidden ] || fail "hidden: $(cat "$work/status")"
[ "$(json "$work/status" '.reason')" = "name under review" ] || fail "hidden: $(cat "$work/status")"
"$server" hide "$(printf '0%.0s' $(seq 64))" --reason x --db "$work/world.sqlite" 2>/dev/null && fail "hid no entry"
# A reason that is not UTF-8 is shown with its bytes replaced, not turned into a failure.
"$server" hide "$id" --reason $'bad \xff bytes' --db "$work/world.sqlite" >/dev/null || fail "hide again"
code=$(curl -sS -o "$work/status" -w '%{http_code}' "$base/api/submissions/$id")
[ "$code" = 200 ] || fail "the status of an entry hidden with bytes that are not UTF-8: $code"
"$server" unhide "$id" --reason "name is fine" --db "$work/world.sqlite" >/dev/null || fail "unhide"
[ "$(curl -sS "$base/api/table?top=10" | jq '.entries | length')" = 1 ] ||
  fail "an entry shown again is not"

# Only its own key deletes an entry.
code=$(curl -sS -o "$work/body" -w '%{http_code}' -X DELETE -H "Authorization: Bearer $key_b" "$base/api/entries/$id")
[ "$code" = 403 ] || fail "deleted with another key: $code"
code=$(curl -sS -o /dev/null -w '%{http_code}' -X DELETE -H "Authorization: Bearer $key_a" "$base/api/entries/$id")
[ "$code" = 204 ] || fail "not deleted with its key: $code"
[ "$(curl -sS "$base/api/table?top=10" | jq '.entries | length')" = 0 ] ||
  fail "a deleted entry is still shown"
kill "$pid"
for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
kill -0 "$pid" 2>/dev/null && fail "the server did not stop on SIGTERM"
pid=

# Killed right after the 202 (no worker, so nothing was verified yet): after a restart the entry
# is there and gets proven. A ticket taken just before the replay: the game was not played
# against it, so it is not live.
start_server "$work/kill.sqlite" 0
code=$(curl -sS -o "$work/ticket" -w '%{http_code}' -X POST -d "" "$base/api/tickets")
[ "$code" = 201 ] || fail "ticket: $code"
status=$(submit "$fixture" ABC "$key_b" "$(json "$work/ticket" '.ticket')")
kill -9 "$pid"
while kill -0 "$pid" 2>/dev/null; do sleep 0.05; done
pid=
[ "$status" = 202 ] || fail "before the kill: $status"
[ "$(json "$work/body" '.live')" = false ] || fail "a game sent at once is live: $(cat "$work/body")"
start_server "$work/kill.sqlite" 1
wait_state "$id" proven
[ "$(json "$work/status" '.live')" = false ] || fail "live after the restart"
kill "$pid"
pid=

# A worker-only process shares the SQLite file with a server that has none.
start_server "$work/shared.sqlite" 0
"$server" --listen none --workers 1 --db "$work/shared.sqlite" 2>>"$work/worker-log" &
worker=$!
disown "$worker"
status=$(submit "$fixture" ABC "$key_a")
[ "$status" = 202 ] || fail "to the shared file: $status"
wait_state "$id" proven
kill "$worker" "$pid"
pid=
worker=

# A worker killed mid-verify: its job goes to another once its lease (twice the verifier's
# bound) runs out. The first worker's verifier hangs (a stand-in that marks its folder, then
# sleeps).
printf '#!/bin/sh\n: >started\nexec /bin/sleep 8\n' >"$work/hanging-verifier"
chmod +x "$work/hanging-verifier"
start_server "$work/lease.sqlite" 0
"$server" --listen none --workers 1 --db "$work/lease.sqlite" --verify-seconds 3 \
  --verifier "$work/hanging-verifier" 2>>"$work/worker-log" &
worker=$!
disown "$worker"
status=$(submit "$fixture" ABC "$key_a")
[ "$status" = 202 ] || fail "to the lease test: $status"
for _ in $(seq 1 200); do
  compgen -G "$work/helixir-verify-*/started" >/dev/null && break
  sleep 0.05
done
compgen -G "$work/helixir-verify-*/started" >/dev/null || fail "the first worker did not take the job"
kill -9 "$worker"
"$server" --listen none --workers 1 --db "$work/lease.sqlite" --verify-seconds 2 2>>"$work/worker-log" &
worker=$!
disown "$worker"
wait_state "$id" proven
kill "$worker" "$pid"
pid=
worker=

# The page from the same origin: its types, and nothing outside its folder.
mkdir -p "$work/page"
echo '<!doctype html><title>Helixir</title>' >"$work/page/index.html"
printf '\0asm\1\0\0\0' >"$work/page/helixir.wasm"
start_server "$work/world.sqlite" 0 --page "$work/page"
type=$(curl -sS -o /dev/null -w '%{content_type}' "$base/helixir.wasm")
[ "$type" = application/wasm ] || fail "the .wasm type: $type"
curl -sS "$base/" | grep -q Helixir || fail "the page's index"
code=$(curl -sS --path-as-is -o /dev/null -w '%{http_code}' "$base/../world.sqlite")
[ "$code" != 200 ] || fail "a path outside the page's folder was served"
code=$(curl -sS --path-as-is -o /dev/null -w '%{http_code}' "$base/%2e%2e/world.sqlite")
[ "$code" != 200 ] || fail "an encoded path outside the page's folder was served"
# The log: one line a request, with no key and no address.
if grep -q -e "$key_a" -e "$key_b" -e 127.0.0.1: <(grep -v 'listening on' "$work/log"); then
  fail "the log holds a key or an address"
fi
echo "server API: all checks passed"
