#!/usr/bin/env bash
# The world table's service as a Debian package (helixir-server_<version>_<arch>.deb, made by
# package.sh beside the game's): what it holds and declares, that it shares no file with the
# game's package, that its unit starts the program where the package puts it, and that the
# program unpacked into a scratch root runs from there: it answers /healthz and proves the
# recorded game with the verifier installed beside it, which it finds by itself.
# Usage: server_package.sh DEB_DIR SOURCE_DIR
set -u
deb_dir=$1
source_dir=$2
work=$(mktemp -d)
export TMPDIR=$work # the verifier child's folders
pid=
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
cleanup() {
  [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

version=$(sed -n 's/^project(Helixir VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
arch=$(dpkg --print-architecture)
deb=$deb_dir/helixir-server_${version}_${arch}.deb
game_deb=$deb_dir/helixir_${version}_${arch}.deb
[ -f "$deb" ] || { echo "FAIL: no $deb"; ls "$deb_dir"; exit 1; }

[ "$(dpkg-deb -f "$deb" Package)" = helixir-server ] || fail "package name $(dpkg-deb -f "$deb" Package)"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "version $(dpkg-deb -f "$deb" Version), not $version"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libsqlite3 libpqxx libseccomp libssl; do
  grep -q "$lib" <<<"$depends" || fail "no $lib among the dependencies: $depends"
done
suggests=$(dpkg-deb -f "$deb" Suggests)
for s in postgresql nginx; do
  grep -qw "$s" <<<"$suggests" || fail "does not suggest $s: $suggests"
done
grep -q helixir <<<"$depends" && fail "depends on the game's package: $depends"

# What it holds, and nothing the game's package holds (the two install side by side).
dpkg -x "$deb" "$work/root" || { echo "FAIL: dpkg -x"; exit 1; }
root=$work/root
unit=lib/systemd/system/helixir-server.service
[ -e "$root/$unit" ] || unit=usr/lib/systemd/system/helixir-server.service
for f in usr/bin/helixir-server usr/libexec/helixir/helixir-verifier "$unit" \
         usr/share/man/man8/helixir-server.8.gz usr/share/doc/helixir-server/examples/nginx-helixir.conf \
         usr/share/doc/helixir-server/copyright usr/share/doc/helixir-server/world-table.md.gz; do
  [ -e "$root/$f" ] || fail "not in the package: $f"
done
cmp -s "$root/$unit" "$source_dir/dist/helixir-server.service" || fail "the unit is not dist/helixir-server.service"
cmp -s "$root/usr/share/doc/helixir-server/examples/nginx-helixir.conf" "$source_dir/dist/nginx-helixir.conf" ||
  fail "the nginx example is not dist/nginx-helixir.conf"
if [ -f "$game_deb" ]; then
  files() { dpkg-deb --fsys-tarfile "$1" | tar -t | grep -v '/$' | sed 's|^\./|/|' | sort; }
  shared=$(comm -12 <(files "$deb") <(files "$game_deb"))
  [ -z "$shared" ] || fail "files in both packages: $shared"
else
  fail "no $game_deb beside it"
fi

# The unit starts the program the package installs; the package enables and starts the unit
# (a table on 127.0.0.1 with its database in /var/lib, as Debian starts its other services).
exec_start=$(sed -n 's/^ExecStart=\([^ ]*\).*/\1/p' "$root/$unit")
[ -x "$root$exec_start" ] || fail "the unit starts $exec_start, which the package does not hold"
dpkg-deb -e "$deb" "$work/control"
grep -q "deb-systemd-helper.*enable.*'helixir-server.service'" "$work/control/postinst" ||
  fail "the package does not enable the unit: $(cat "$work/control/postinst")"

# Without its verifier the program says where it looked, which is where the package puts it.
mv "$root/usr/libexec/helixir/helixir-verifier" "$work/verifier-aside"
out=$("$root/usr/bin/helixir-server" --listen 127.0.0.1:0 --db "$work/none.sqlite" 2>&1)
grep -qF "no verifier program at $root/usr/bin/../libexec/helixir/helixir-verifier" <<<"$out" ||
  fail "without the verifier it says: $out"
mv "$work/verifier-aside" "$root/usr/libexec/helixir/helixir-verifier"

# Run from the unpacked tree, with the verifier it finds itself.
"$root/usr/bin/helixir-server" --listen 127.0.0.1:0 --db "$work/world.sqlite" --workers 1 2>"$work/log" &
pid=$!
port=
for _ in $(seq 1 200); do
  port=$(sed -n 's/.*listening on 127\.0\.0\.1:\([0-9]*\),.*/\1/p' "$work/log")
  [ -n "$port" ] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.05
done
if [ -z "$port" ]; then
  fail "the installed server did not start: $(cat "$work/log")"
else
  base=http://127.0.0.1:$port
  [ "$(curl -sS "$base/healthz")" = ok ] || fail "/healthz: $(curl -sS "$base/healthz")"
  key=$(od -An -tx1 -N32 /dev/urandom | tr -d ' \n')
  status=$(curl -sS -o "$work/body" -w '%{http_code}' -X POST --data-binary @"$source_dir/fuzz/seeds/game.hxr" \
    -H 'Content-Type: application/octet-stream' -H "Authorization: Bearer $key" -H 'X-Helixir-Name: DEB' \
    "$base/api/submissions")
  [ "$status" = 202 ] || fail "submission: $status $(cat "$work/body")"
  id=$(sed -n 's/.*"id":"\([0-9a-f]*\)".*/\1/p' "$work/body")
  [ "$id" = "$(sha256sum "$source_dir/fuzz/seeds/game.hxr" | cut -d' ' -f1)" ] || fail "the id is not the replay's SHA-256: $(cat "$work/body")"
  state=
  for _ in $(seq 1 300); do
    state=$(curl -sS "$base/api/submissions/$id" | sed -n 's/.*"state":"\([a-z-]*\)".*/\1/p')
    [ "$state" = pending ] || break
    sleep 0.1
  done
  [ "$state" = proven ] || fail "the recorded game is $state: $(curl -sS "$base/api/submissions/$id") $(cat "$work/log")"
  curl -sS "$base/metrics" | grep -q '^helixir_verifier_runs_total 1$' ||
    fail "not one verifier run: $(curl -sS "$base/metrics" | grep verifier_runs)"
  kill -TERM "$pid"
  wait "$pid" || fail "status $? after SIGTERM"
  pid=
fi

[ "$failures" = 0 ] && echo "helixir-server's package holds the service, its verifier, unit, manual page and nginx example, and runs from where it installs them"
exit "$failures"
