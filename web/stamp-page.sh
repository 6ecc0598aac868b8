#!/usr/bin/env bash
# Writes into a laid-out page folder what its scripts check at run time: into page.js the size and
# SHA-256 of helixir.wasm and helixir.data, which the page checks before the game starts; into
# sw.js the build's name (a hash of every file of the folder) and every file's size and SHA-256,
# which the service worker keeps for offline play. web/make-web.sh calls it; run it again on a
# folder whose files were changed (the page's tests make a later build so).
#   web/stamp-page.sh PAGE_DIR
set -euo pipefail
page=${1:?usage: web/stamp-page.sh PAGE_DIR}
cd "$page"

# {"NAME":{"bytes":N,"sha256":"HEX"},...} of the files named.
describe() {
  local name sep=
  printf '{'
  for name in "$@"; do
    printf '%s"%s":{"bytes":%s,"sha256":"%s"}' "$sep" "$name" "$(stat -c %s "$name")" \
      "$(sha256sum "$name" | cut -d' ' -f1)"
    sep=,
  done
  printf '}'
}

# The line "const BUILD = ...;" of a script, replaced by one with the given object.
stamp() {
  local file=$1 value=$2
  grep -q '^const BUILD = .*;$' "$file" || { echo "stamp-page.sh: no BUILD line in $file" >&2; exit 1; }
  sed -i "s|^const BUILD = .*;\$|const BUILD = $value;|" "$file"
}

stamp page.js "{\"files\":$(describe helixir.wasm helixir.data)}"
# Every file but the service worker itself, page.js as just stamped.
mapfile -t files < <(find . -type f ! -name sw.js -printf '%P\n' | LC_ALL=C sort)
for name in "${files[@]}"; do
  case $name in
    *[!A-Za-z0-9._/-]*) echo "stamp-page.sh: unexpected file name: $name" >&2; exit 1 ;;
  esac
done
name=$(for file in "${files[@]}"; do printf '%s %s\n' "$(sha256sum "$file" | cut -d' ' -f1)" "$file"; done |
  sha256sum | cut -c1-16)
stamp sw.js "{\"name\":\"$name\",\"files\":$(describe "${files[@]}")}"
