#!/bin/sh
# Rewrite the generated assets in data/ (font/, images/, sounds/, music/).
# Files the generator no longer makes are removed; data/scores.txt and
# data/credits.crd are left alone.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
data="$root/data"
tmp=$(mktemp -d "${TMPDIR:-/tmp}/helixir-assets.XXXXXX")
trap 'rm -rf "$tmp"' EXIT INT TERM
/usr/bin/python3 "$here/generate.py" --out "$tmp"
mkdir -p "$data"
for d in font images sounds music; do
    rm -rf "${data:?}/$d"
    cp -R "$tmp/$d" "$data/$d"
done
echo "regenerate.sh: data/ rewritten"
