#!/usr/bin/env bash
# Builds the page (web/make-web.sh) and serves it on this machine only, at the address it prints.
#   web/serve.sh [PORT]     PORT defaults to 8080 (or HELIXIR_WEB_PORT)
set -euo pipefail
cd "$(dirname "$0")/.."
port=${1:-${HELIXIR_WEB_PORT:-8080}}
page=$(web/make-web.sh --no-zip | tail -n1)
echo "Helixir is served at http://127.0.0.1:$port/ (Ctrl+C stops it)"
exec python3 -m http.server --bind 127.0.0.1 --directory "$page" "$port"
