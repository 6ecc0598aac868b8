#!/usr/bin/env bash
# The page's figures, measured (a benchmark, not a test: nothing here passes or fails but the
# bounds it reports). Prints one table:
#   download     each file of the page compressed (gzip -9 and brotli) and the total
#   first        the time from the navigation's start to the first picture that is not all
#                black, in headless Chromium, as the median of several first visits, with where
#                the time goes (the script, the wasm compiled, the data, the runtime ready)
#   frames       frames a second over some seconds of demo, the intervals between the pictures
#                put on the canvas (mean, 95th percentile, skips, doubles against the display's
#                beats) and the browser's CPU per frame (its main thread from the DevTools
#                protocol, the whole process tree from /proc), at 1x (a 320x240 viewport) and at
#                the page's usual scale (a 1280x720 window, the picture 3x); beside them the
#                desktop build playing the same demo under Xvfb at --scale 1 and 3
#   memory       the wasm heap (its size and the top of what malloc took), the page's JS heap and
#                the tab's resident memory, every minute of a long demo
#
# Usage: bench/web/bench.sh [--page DIR] [--build-dir DIR] [--desktop BINARY] [--runs N]
#                           [--seconds S] [--minutes M] [--no-desktop] [--only WHAT,...] [--save DIR]
# --page      measure this page folder instead of building one (web/make-web.sh)
# --build-dir where web/make-web.sh builds (default build-web)
# --desktop   the desktop binary to compare with (default build-tests/helixir, built if missing)
# --runs      first visits timed (default 5)
# --seconds   seconds of demo timed for the frames (default 30)
# --minutes   minutes of demo for the memory (default 10)
# --save      keep the raw figures there (sizes, page.jsonl, desktop.jsonl: node
#             bench/web/bench-table.mjs makes the table again from them)
# --only      which measures to take, of download, first, frames, desktop and memory (default
#             all; --minutes 1 makes a quick run)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
page=
build="build-web"
desktop=$root/build-tests/helixir
runs=5
seconds=30
minutes=10
only=download,first,frames,desktop,memory
save=
while [ $# -gt 0 ]; do
  case $1 in
    --page) page=$(realpath "$2"); shift 2 ;;
    --build-dir) build=$2; shift 2 ;;
    --desktop) desktop=$(realpath "$2"); shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --minutes) minutes=$2; shift 2 ;;
    --no-desktop) only=${only//desktop/}; shift ;;
    --only) only=$2; shift 2 ;;
    --save) mkdir -p "$2"; save=$(realpath "$2"); shift 2 ;;
    *) sed -n '/^# Usage/,/^# --only/p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2 ;;
  esac
done

source "$root/tools/packages.sh"
wanted=(chromium)
command -v node >/dev/null 2>&1 || wanted+=(nodejs)
command -v npm >/dev/null 2>&1 || wanted+=(npm)
[[ $only != *desktop* ]] || wanted+=(xvfb xdotool x11-utils imagemagick)
helixir_ensure_packages "${wanted[@]}"

if [ -z "$page" ] && [ "$only" != desktop ]; then
  page=$("$root/web/make-web.sh" --build-dir "$build" --no-zip | tail -n1)
fi
tests_web=$root/tests/web
if [ ! -d "$tests_web/node_modules/puppeteer-core" ]; then
  (cd "$tests_web" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --prefer-offline --no-audit --no-fund --loglevel=error)
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/helixir-web-bench.XXXXXX")
cleanup() {
  [ -n "${game_pid:-}" ] && kill -KILL "$game_pid" 2>/dev/null
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# The download: each file as a static host would send it compressed.
: >"$work/sizes"
for file in index.html page.js helixir.js helixir.wasm helixir.data; do
  [[ $only == *download* ]] || break
  raw=$(stat -c %s "$page/$file")
  gz=$(gzip -9 -c "$page/$file" | wc -c)
  br=$(node -e '
    const zlib = require("zlib");
    const data = require("fs").readFileSync(process.argv[1]);
    console.log(zlib.brotliCompressSync(data, { params: {
      [zlib.constants.BROTLI_PARAM_QUALITY]: 11,
      [zlib.constants.BROTLI_PARAM_SIZE_HINT]: data.length } }).length);' "$page/$file")
  echo "$file $raw $gz $br" >>"$work/sizes"
done

# The page in headless Chromium.
: >"$work/page.jsonl"
if [[ $only == *first* || $only == *frames* || $only == *memory* ]]; then
  echo "Measuring the page in headless Chromium..." >&2
  node "$here/bench.mjs" "$page" --runs "$runs" --seconds "$seconds" --minutes "$minutes" --only "$only" \
    >"$work/page.jsonl"
fi

# The desktop build playing the same demo for the same seconds, under Xvfb at 1x and 3x. Its
# frames are counted as they are flipped: a small preloaded library notes the time of each
# SDL_Flip. Its CPU (and the X server's) comes from /proc.
: >"$work/desktop.jsonl"
if [[ $only == *desktop* ]]; then
  if [ ! -x "$desktop" ]; then
    if [ ! -f "$root/build-tests/CMakeCache.txt" ]; then
      cmake -S "$root" -B "$root/build-tests" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHELIXIR_WERROR=ON >/dev/null
    fi
    cmake --build "$root/build-tests" --target helixir -j2 >/dev/null
  fi
  cat >"$work/flips.c" <<'EOF'
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
struct SDL_Surface;
int SDL_Flip(struct SDL_Surface* screen)
{
    static int (*flip)(struct SDL_Surface*);
    static FILE* out;
    if (!flip) {
        flip = (int (*)(struct SDL_Surface*))dlsym(RTLD_NEXT, "SDL_Flip");
        const char* name = getenv("HELIXIR_BENCH_FLIPS");
        out = name ? fopen(name, "w") : NULL;
    }
    const int result = flip(screen);
    if (out) {
        struct timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        fprintf(out, "%.3f\n", now.tv_sec * 1e3 + now.tv_nsec / 1e6);
        fflush(out);
    }
    return result;
}
EOF
  cc -O2 -shared -fPIC -o "$work/flips.so" "$work/flips.c" -ldl
  # The window tests' helpers, written for a shell that goes on past a failed command.
  set +e +o pipefail
  # shellcheck source=tests/e2e/xvfb_common.sh
  source "$root/tests/e2e/xvfb_common.sh"
  # What start_game runs: the desktop's launcher, the binary, its data.
  # shellcheck disable=SC2034
  { launcher="$root/dist/launch.sh"; binary=$desktop; data=$root/data; }
  x_start
  cpu_of() { awk '{ sub(/^.*\) /, ""); print ($12 + $13) * 10 }' "/proc/$1/stat"; } # ms
  for scale in 1 3; do
    home=$work/home-$scale
    mkdir -p "$home"
    rm -f "$work/flips"
    LD_PRELOAD=$work/flips.so HELIXIR_BENCH_FLIPS=$work/flips start_game --window --scale "$scale"
    # The splash, then Down to "Demo" and B, as on the page.
    sleep 6.5
    press Down
    press Return
    sleep 3
    start_ms=$(awk '{ print $1 * 1000 }' /proc/uptime)
    game_cpu0=$(cpu_of "$game_pid")
    x_cpu0=$(cpu_of "$xvfb_pid")
    sleep "$seconds"
    end_ms=$(awk '{ print $1 * 1000 }' /proc/uptime)
    game_cpu1=$(cpu_of "$game_pid")
    x_cpu1=$(cpu_of "$xvfb_pid")
    kill -TERM "$game_pid"
    wait_exit 50 || true
    game_pid=
    # CLOCK_MONOTONIC and /proc/uptime count the same time: the flips inside the timed span.
    node -e '
      const [file, from, to, gameCpu, xCpu, scale] = process.argv.slice(1);
      const times = require("fs").readFileSync(file, "utf8").trim().split("\n").map(Number)
        .filter((t) => t >= Number(from) && t < Number(to));
      const gaps = times.slice(1).map((t, i) => t - times[i]).sort((a, b) => a - b);
      const frames = times.length;
      const mean = gaps.reduce((a, b) => a + b, 0) / gaps.length;
      console.log(JSON.stringify({ kind: "desktop", scale: Number(scale), frames,
        fps: (frames - 1) * 1000 / (times[frames - 1] - times[0]), meanMs: mean,
        p50Ms: gaps[Math.floor((gaps.length - 1) * 0.5)],
        p95Ms: gaps[Math.floor((gaps.length - 1) * 0.95)], minMs: gaps[0], maxMs: gaps[gaps.length - 1],
        skips: gaps.filter((d) => d > 50).length, shortIntervals: gaps.filter((d) => d < 1000 / 60).length,
        driftMs: (times[frames - 1] - times[0]) - (frames - 1) * 1000 / 30,
        gameCpuMsPerFrame: Number(gameCpu) / frames, xCpuMsPerFrame: Number(xCpu) / frames }));' \
      "$work/flips" "$start_ms" "$end_ms" "$((game_cpu1 - game_cpu0))" "$((x_cpu1 - x_cpu0))" "$scale" \
      >>"$work/desktop.jsonl"
  done
  set -e -o pipefail
fi

[ -z "$save" ] || cp "$work/sizes" "$work/page.jsonl" "$work/desktop.jsonl" "$save/"
node "$here/bench-table.mjs" "$work/sizes" "$work/page.jsonl" "$work/desktop.jsonl"
echo "(measured $(date -u '+%Y-%m-%d %H:%M UTC') on $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg);" \
  "$(/usr/bin/chromium --version 2>/dev/null | head -n1))"
