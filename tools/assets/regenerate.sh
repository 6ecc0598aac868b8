#!/bin/sh
# Rewrite the generated assets in data/ (font/, images/, sounds/, music/, icons/)
# and record the versions of the generator's Debian inputs in inputs.txt.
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
for d in font images sounds music icons; do
    rm -rf "${data:?}/$d"
    cp -R "$tmp/$d" "$data/$d"
done
/usr/bin/python3 "$here/inputs.py" record "$here/inputs.txt"
echo "regenerate.sh: data/ rewritten, versions in tools/assets/inputs.txt"
