#!/usr/bin/env bash
# A scratch PostgreSQL for the world table's tests: Debian's own server (the newest version the
# postgresql package installed under /usr/lib/postgresql), run by an unprivileged user on a folder
# of its own, listening on a free port of 127.0.0.1 and on a Unix socket in that folder. It is a
# throw-away cluster, so it skips what only guards against a crash of the machine (fsync, full
# page writes, WAL kept for archives or replicas) and starts in a second or two. A commit is still
# written before it is acknowledged, so killing the server loses nothing committed.
#
# Usage: postgres.sh start STATE       makes the cluster and a database "helixir", starts it, and
#                                      writes its URL to STATE/url (and prints it)
#        postgres.sh stop STATE        stops the server and removes the cluster and STATE's files
#        postgres.sh restart STATE [MODE]
#                                      restarts the server (pg_ctl's MODE: fast by default,
#                                      immediate as after a crash); the URL stays the same
#        postgres.sh down STATE        stops the server only (MODE immediate), keeping its data
#        postgres.sh up STATE          starts it again on the same port
#        postgres.sh bin               prints the folder of the server's programs it would use
#        postgres.sh run COMMAND...    start, run COMMAND with HELIXIR_TEST_POSTGRES_URL and
#                                      HELIXIR_TEST_POSTGRES_STATE set, then stop, even when
#                                      COMMAND fails; exits with COMMAND's status
# STATE is a folder of the caller's (ctest's fixture keeps it in the build folder); the cluster
# itself lives in a scratch folder under TMPDIR that the server's user can reach. As root the
# server runs as the "postgres" user the package made; otherwise as the caller.
set -euo pipefail

die() {
  echo "postgres.sh: $*" >&2
  exit 1
}

# The server's programs: the newest versioned folder Debian's packages installed, else whatever
# pg_config names (another system's layout).
find_bin() {
  local dir best=""
  for dir in /usr/lib/postgresql/*/bin; do
    [ -x "$dir/pg_ctl" ] || continue
    if [ -z "$best" ] || [ "$(printf '%s\n%s\n' "$best" "$dir" | sort -V | tail -n 1)" = "$dir" ]; then
      best=$dir
    fi
  done
  if [ -z "$best" ] && command -v pg_config >/dev/null 2>&1; then
    best=$(pg_config --bindir)
  fi
  if [ -z "$best" ] || [ ! -x "$best/pg_ctl" ] || [ ! -x "$best/initdb" ]; then
    die "no PostgreSQL server found (install Debian's postgresql package)"
  fi
  echo "$best"
}

# as_server COMMAND...: runs COMMAND as the server's user, in the scratch folder.
as_server() {
  if [ "$(id -u)" = 0 ]; then
    (cd "$scratch" && runuser -u postgres -- "$@")
  else
    (cd "$scratch" && "$@")
  fi
}

# A port nothing listens on now; the start retries another if the server still cannot bind it.
pick_port() {
  local port tries
  for tries in $(seq 1 50); do
    port=$((20000 + (RANDOM * 32768 + RANDOM) % 40000))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      echo "$port"
      return 0
    fi
    : "$tries"
  done
  die "no free port found on 127.0.0.1"
}

load_state() {
  [ -f "$state/cluster" ] || die "no cluster recorded in $state (start it first)"
  scratch=$(cat "$state/cluster")
  bin=$(cat "$state/bin")
  port=$(cat "$state/port")
  [ -d "$scratch/data" ] || die "the cluster's folder $scratch is gone"
}

# server_start: starts the server on $port, trying other ports while that one is taken.
server_start() {
  local tries
  for tries in 1 2 3 4 5; do
    # The settings go to the configuration the server reads, so a restart keeps them.
    as_server tee "$scratch/data/postgresql.auto.conf" >/dev/null <<EOF
listen_addresses = '127.0.0.1'
port = $port
unix_socket_directories = '$scratch'
fsync = off
full_page_writes = off
wal_level = minimal
max_wal_senders = 0
archive_mode = off
max_connections = 60
shared_buffers = 32MB
log_min_messages = warning
EOF
    if as_server "$bin/pg_ctl" -D "$scratch/data" -l "$scratch/server.log" -w -t 60 start >/dev/null; then
      echo "$port" >"$state/port"
      return 0
    fi
    # Taken by someone else meanwhile: another port.
    grep -q "could not bind\|Address already in use" "$scratch/server.log" 2>/dev/null ||
      { cat "$scratch/server.log" >&2 || true; die "the server did not start"; }
    port=$(pick_port)
    : "$tries"
  done
  cat "$scratch/server.log" >&2 || true
  die "the server did not start"
}

cmd_start() {
  # What an earlier run left (a run killed before its clean-up) goes first.
  if [ -f "$state/cluster" ]; then
    cmd_stop || true
  fi
  mkdir -p "$state"
  bin=$(find_bin)
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/helixir-postgres.XXXXXX")
  echo "$scratch" >"$state/cluster"
  echo "$bin" >"$state/bin"
  chmod 700 "$scratch"
  if [ "$(id -u)" = 0 ]; then
    id postgres >/dev/null 2>&1 || die "no postgres user to run the server as (install postgresql)"
    chown postgres: "$scratch"
  fi
  as_server "$bin/initdb" -D "$scratch/data" -U helixir -A trust -E UTF8 --locale=C --no-sync \
    >"$state/initdb.log" 2>&1 || { cat "$state/initdb.log" >&2; die "initdb failed"; }
  port=$(pick_port)
  server_start
  as_server "$bin/createdb" -h "$scratch" -p "$port" -U helixir helixir
  echo "postgresql://helixir@127.0.0.1:$port/helixir" >"$state/url"
  cat "$state/url"
}

cmd_stop() {
  [ -f "$state/cluster" ] || return 0
  scratch=$(cat "$state/cluster")
  bin=$(cat "$state/bin" 2>/dev/null || true)
  if [ -d "$scratch/data" ] && [ -n "$bin" ]; then
    as_server "$bin/pg_ctl" -D "$scratch/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  case $scratch in
    */helixir-postgres.*) rm -rf "$scratch" ;;
  esac
  rm -f "$state/cluster" "$state/bin" "$state/port" "$state/url" "$state/initdb.log"
}

cmd_restart() {
  load_state
  as_server "$bin/pg_ctl" -D "$scratch/data" -l "$scratch/server.log" -m "${1:-fast}" -w -t 60 restart >/dev/null
}

cmd_down() {
  load_state
  as_server "$bin/pg_ctl" -D "$scratch/data" -m immediate -w stop >/dev/null
}

cmd_up() {
  load_state
  as_server "$bin/pg_ctl" -D "$scratch/data" -l "$scratch/server.log" -w -t 60 start >/dev/null
}

cmd_run() {
  local status=0
  state=$(mktemp -d "${TMPDIR:-/tmp}/helixir-postgres-state.XXXXXX")
  trap 'cmd_stop; rm -rf "$state"' EXIT
  cmd_start >/dev/null
  HELIXIR_TEST_POSTGRES_URL=$(cat "$state/url") HELIXIR_TEST_POSTGRES_STATE=$state "$@" || status=$?
  return "$status"
}

[ $# -ge 1 ] || die "usage: postgres.sh start|stop|restart|down|up STATE, bin, or run COMMAND..."
what=$1
shift
if [ "$what" = bin ]; then
  find_bin
  exit 0
fi
if [ "$what" = run ]; then
  [ $# -ge 1 ] || die "run: no command"
  cmd_run "$@"
  exit $?
fi
[ $# -ge 1 ] || die "$what: no state folder"
state=$(realpath -m "$1")
shift
case $what in
  start) cmd_start ;;
  stop) cmd_stop ;;
  restart) cmd_restart "$@" ;;
  down) cmd_down ;;
  up) cmd_up ;;
  *) die "unknown command: $what" ;;
esac
