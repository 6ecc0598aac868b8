#!/bin/sh
# Regenerate every asset into a temporary directory and compare it, file by
# file, with the committed data/ (fonts, images, sounds, music). Exits non-zero
# and names each file that differs, is missing or is extra.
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

status=0
list() {
    (cd "$1" && find font images sounds music icons -type f 2>/dev/null | LC_ALL=C sort)
}
list "$tmp" >"$tmp/.generated"
list "$data" >"$tmp/.committed"
while IFS= read -r f; do
    if [ ! -f "$data/$f" ]; then
        echo "missing in data/: $f" >&2
        status=1
    elif ! cmp -s "$tmp/$f" "$data/$f"; then
        echo "differs from the generator: data/$f" >&2
        status=1
    fi
done <"$tmp/.generated"
while IFS= read -r f; do
    if [ ! -f "$tmp/$f" ]; then
        echo "extra file in data/ (not made by the generator): $f" >&2
        status=1
    fi
done <"$tmp/.committed"
if [ "$status" -eq 0 ]; then
    echo "check.sh: $(wc -l <"$tmp/.generated") asset files match the generator"
else
    echo "check.sh: data/ differs from the generator; run tools/assets/regenerate.sh" >&2
fi
exit "$status"
