#!/bin/sh
# Regenerate every asset into a temporary directory and compare it, file by
# file, with the committed data/ (fonts, images, sounds, music, icons). Exits
# non-zero and names each file that differs, is missing or is extra.
# Where some of the generator's Debian inputs are installed in other versions
# than those recorded in inputs.txt, the files made from them need only load
# alike; the check then exits 77 (skipped) and names the versions (inputs.py).
# data/scores.txt and data/credits.crd come from elsewhere and are not checked.
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
data="$root/data"
tmp=$(mktemp -d "${TMPDIR:-/tmp}/helixir-assets.XXXXXX")
trap 'rm -rf "$tmp"' EXIT INT TERM

if ! /usr/bin/python3 "$here/generate.py" --out "$tmp" >"$tmp.log" 2>&1; then
    cat "$tmp.log" >&2
    rm -f "$tmp.log"
    echo "check.sh: the generator failed" >&2
    exit 2
fi
rm -f "$tmp.log"

/usr/bin/python3 "$here/inputs.py" compare "$tmp" "$data"
