#!/usr/bin/env bash
# The shipped systemd unit and nginx example are accepted by the tools that read them:
# systemd-analyze verify (with ExecStart pointed at the built binary, and the manual page its
# Documentation= names) and nginx -t (with a scratch main configuration and a self-signed
# certificate). Either tool missing is said and skipped.
# Usage: dist_files.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
source_dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
checked=0

if command -v systemd-analyze >/dev/null 2>&1; then
  sed "s|/usr/bin/helixir-server|$build/helixir-server|" "$source_dir/dist/helixir-server.service" \
    >"$work/helixir-server.service"
  # Its Documentation= names the manual page, which systemd-analyze looks up with man: the
  # page of the tree, as the package installs it.
  mkdir -p "$work/man/man8"
  cp "$source_dir/dist/helixir-server.8" "$work/man/man8/"
  # Only what concerns the unit: the host's own units may warn about themselves.
  if ! out=$(MANPATH=$work/man systemd-analyze verify "$work/helixir-server.service" 2>&1) &&
    grep -q helixir-server <<<"$out"; then
    echo "$out" >&2
    echo "FAIL: systemd-analyze verify dist/helixir-server.service" >&2
    exit 1
  fi
  if grep helixir-server <<<"$out"; then
    echo "FAIL: systemd-analyze has something to say about the unit" >&2
    exit 1
  fi
  checked=$((checked + 1))
else
  echo "systemd-analyze is not installed: the unit is not checked"
fi

nginx=$(command -v nginx || true)
[ -z "$nginx" ] && [ -x /usr/sbin/nginx ] && nginx=/usr/sbin/nginx
if [ -n "$nginx" ] && command -v openssl >/dev/null 2>&1; then
  openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=helixir.example.org \
    -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null
  sed -e "s|/etc/letsencrypt/live/helixir.example.org/fullchain.pem|$work/cert.pem|" \
    -e "s|/etc/letsencrypt/live/helixir.example.org/privkey.pem|$work/key.pem|" \
    "$source_dir/dist/nginx-helixir.conf" >"$work/site.conf"
  grep -q "$work/cert.pem" "$work/site.conf" || { echo "FAIL: the certificate's path moved" >&2; exit 1; }
  cat >"$work/nginx.conf" <<CONF
pid $work/nginx.pid;
error_log $work/error.log;
events {}
http {
  access_log off;
  client_body_temp_path $work/body;
  proxy_temp_path $work/proxy;
  include $work/site.conf;
}
CONF
  "$nginx" -t -q -p "$work" -c "$work/nginx.conf" -e "$work/error.log" || {
    echo "FAIL: nginx -t dist/nginx-helixir.conf" >&2
    exit 1
  }
  checked=$((checked + 1))
else
  echo "nginx is not installed: its example is not checked"
fi
echo "shipped service files: $checked checked"
