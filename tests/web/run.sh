#!/usr/bin/env bash
# Tests the game's page in headless Chromium: builds the page (web/make-web.sh, which builds the
# libraries once per machine), installs what the test needs (Debian's chromium, node and npm where
# missing; puppeteer-core from the lockfile, no browser download) and runs every *-test.mjs here.
#   tests/web/run.sh [--page DIR] [--shots DIR] [--desktop PATH]
# --page     test this page folder instead of building one (golden-test.mjs looks for the golden
#            screens' visit beside it, in DIR/../golden-visit: web/make-web.sh --golden-visit)
# --shots    keep the screenshots of each step there (default: a temporary folder, removed)
# --desktop  the desktop build's helixir, which plays and verifies the replays exchanged with the
#            page (default: build-tests/helixir, which test.sh's `build` step builds); without one
#            the replay test fails, saying so
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
page=
shots=
desktop=$root/build-tests/helixir
while [ $# -gt 0 ]; do
  case $1 in
    --page) page=$(realpath "$2"); shift 2 ;;
    --shots) mkdir -p "$2"; shots=$(realpath "$2"); shift 2 ;;
    --desktop) desktop=$(realpath "$2"); shift 2 ;;
    *) echo "usage: $0 [--page DIR] [--shots DIR] [--desktop PATH]" >&2; exit 2 ;;
  esac
done
if [ ! -x "$desktop" ]; then
  echo "run.sh: no desktop build at $desktop (build build-tests first, or give --desktop PATH):" \
    "the replays exchanged with the desktop cannot be checked" >&2
fi
export HELIXIR_DESKTOP=$desktop

source "$root/tools/packages.sh"
# node and npm may come from elsewhere than Debian (a newer node brings its own npm).
# The desktop's game for the replays plays in a window under Xvfb, as the window tests do.
wanted=(chromium xvfb xdotool imagemagick x11-utils)
command -v node >/dev/null 2>&1 || wanted+=(nodejs)
command -v npm >/dev/null 2>&1 || wanted+=(npm)
helixir_ensure_packages "${wanted[@]}"

if [ -z "$page" ]; then
  # With the golden screens' visit beside the page (golden-test.mjs).
  page=$("$root/web/make-web.sh" --no-zip --golden-visit | tail -n1)
fi

# puppeteer-core exactly as the lockfile says; from npm's cache when it has it. It drives the
# chromium installed above, so it downloads no browser.
if [ ! -d "$here/node_modules/puppeteer-core" ] || [ "$here/package-lock.json" -nt "$here/node_modules/.package-lock.json" ]; then
  (cd "$here" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --prefer-offline --no-audit --no-fund --loglevel=error)
fi

temporary=
if [ -z "$shots" ]; then
  temporary=$(mktemp -d "${TMPDIR:-/tmp}/helixir-web-shots.XXXXXX")
  shots=$temporary
fi
trap '[ -n "$temporary" ] && rm -rf "$temporary"' EXIT
# Each script plays its own part of the page with its own browser; all of them run, and the step
# fails if any failed.
status=0
for script in "$here"/*-test.mjs; do
  echo "== $(basename "$script")"
  node "$script" "$page" "$shots" || status=1
done
exit "$status"
