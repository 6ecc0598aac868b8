// The page's figures in headless Chromium, for bench/web/bench.sh: the time to the first picture
// and where it goes, frames a second with the intervals between them and the browser's CPU per
// frame while the demo plays, and the memory of a long demo sampled every minute. Prints one
// JSON object a line (kind: first, frames or memory); bench/web/bench-table.mjs makes the table.
//   node bench/web/bench.mjs PAGE_DIR [--runs N] [--seconds S] [--minutes M]
//                            [--only first,frames,memory] [--sizes WxH,WxH]
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';
import { pathToFileURL } from 'node:url';
import { serve, sleep, browserPath } from '../../tests/web/lib.mjs';

// puppeteer-core as the page tests have it installed.
const testsDir = path.join(path.dirname(new URL(import.meta.url).pathname), '..', 'tests', 'web');
const require = createRequire(path.join(testsDir, 'package.json'));
const puppeteer = (await import(pathToFileURL(require.resolve('puppeteer-core')).href)).default;

const args = process.argv.slice(3);
function option(name, fallback) {
  const at = args.indexOf(name);
  return at >= 0 && at + 1 < args.length ? args[at + 1] : fallback;
}
const runs = Number(option('--runs', '5'));
const seconds = Number(option('--seconds', '30'));
const minutes = Number(option('--minutes', '10'));
const only = option('--only', 'first,frames,memory').split(',');
const sizes = option('--sizes', '320x240,1280x720').split(',').map((s) => s.split('x').map(Number));
const pageDir = path.resolve(process.argv[2] || '.');
const FRAME_MS = 1000 / 30;

const say = (object) => console.log(JSON.stringify(object));
const note = (text) => process.stderr.write(`bench: ${text}\n`);

// Watches the page from before its first script: each picture put on the canvas (the time it
// was put, and the first that is not all black), each animation frame of the browser (its
// display's beat), and the steps of the start: the wasm compiled and instantiated, the runtime
// ready (main starts right after).
function watch() {
  // Times are kept only while `recording` (a long run would otherwise grow the page's heap).
  const seen = { puts: [], count: 0, firstPut: null, firstPicture: null, beats: [], steps: {}, recording: false };
  window.helixirBench = seen;
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (image) {
    const now = performance.now();
    seen.count += 1;
    if (seen.recording) seen.puts.push(now);
    if (seen.firstPut === null) seen.firstPut = now;
    if (seen.firstPicture === null) {
      const d = image.data;
      for (let i = 0; i < d.length; i += 4) {
        if (d[i] | d[i + 1] | d[i + 2]) {
          seen.firstPicture = now;
          break;
        }
      }
    }
    return put.apply(this, arguments);
  };
  const beat = (t) => {
    if (seen.recording) seen.beats.push(t);
    requestAnimationFrame(beat);
  };
  requestAnimationFrame(beat);
  for (const name of ['instantiateStreaming', 'instantiate', 'compileStreaming', 'compile']) {
    const original = WebAssembly[name];
    if (!original) continue;
    WebAssembly[name] = function () {
      seen.steps[`${name} called`] = seen.steps[`${name} called`] || performance.now();
      return original.apply(this, arguments).then((result) => {
        seen.steps[`${name} done`] = seen.steps[`${name} done`] || performance.now();
        return result;
      });
    };
  }
  let module;
  Object.defineProperty(window, 'Module', {
    configurable: true,
    get: () => module,
    set: (value) => {
      module = value;
      if (!value || value.helixirWatched) return;
      value.helixirWatched = true;
      const ready = value.onRuntimeInitialized;
      value.onRuntimeInitialized = function () {
        seen.steps.runtime = performance.now();
        if (ready) return ready.apply(this, arguments);
        return undefined;
      };
      const pre = value.preRun ? [].concat(value.preRun) : [];
      value.preRun = [() => { seen.steps.preRun = performance.now(); }, ...pre];
    },
  });
  document.addEventListener('DOMContentLoaded', () => { seen.steps.domContentLoaded = performance.now(); });
}

const server = await serve(pageDir);
const address = `http://127.0.0.1:${server.address().port}/`;
const browser = await puppeteer.launch({
  executablePath: browserPath,
  headless: true,
  args: ['--no-sandbox', '--autoplay-policy=no-user-gesture-required', '--window-size=1280,720'],
  defaultViewport: null,
});

// The processes of this browser (it and its descendants), each with its parent and CPU seconds,
// from /proc.
const ticksPerSecond = 100;
function browserProcesses() {
  const root = browser.process().pid;
  const parents = new Map();
  const cpu = new Map();
  for (const name of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${name}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      parents.set(Number(name), Number(fields[1]));
      cpu.set(Number(name), (Number(fields[11]) + Number(fields[12])) / ticksPerSecond);
    } catch (e) {
      // gone meanwhile
    }
  }
  const ours = new Map();
  for (const [pid, seconds] of cpu) {
    for (let p = pid; p; p = parents.get(p)) {
      if (p === root) {
        ours.set(pid, seconds);
        break;
      }
    }
  }
  return ours;
}
// CPU seconds of the browser's whole process tree (browser, renderer, GPU, audio).
function treeCpu() {
  let total = 0;
  for (const seconds of browserProcesses().values()) total += seconds;
  return total;
}
// The renderer process of the game's page: this browser's one renderer with the most memory.
async function rendererPid() {
  let best = null;
  let bestRss = -1;
  for (const pid of browserProcesses().keys()) {
    try {
      if (!fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('--type=renderer')) continue;
      const rss = residentBytes(pid);
      if (rss > bestRss) {
        bestRss = rss;
        best = pid;
      }
    } catch (e) {
      // gone meanwhile
    }
  }
  return best;
}
function residentBytes(pid) {
  const status = fs.readFileSync(`/proc/${pid}/status`, 'utf8');
  const match = status.match(/VmRSS:\s+(\d+) kB/);
  return match ? Number(match[1]) * 1024 : null;
}

async function metrics(client) {
  const { metrics: list } = await client.send('Performance.getMetrics');
  return Object.fromEntries(list.map((m) => [m.name, m.value]));
}

async function openPage(width, height) {
  const context = await browser.createBrowserContext(); // a first visit each time: no cache, no storage
  const page = await context.newPage();
  await page.setViewport({ width, height });
  await page.evaluateOnNewDocument(watch);
  page.on('pageerror', (error) => note(`page error: ${error.message}`));
  page.on('console', (message) => {
    if (message.type() === 'error') note(`console error: ${message.text()}`);
  });
  const client = await page.createCDPSession();
  await client.send('Performance.enable');
  await page.goto(address, { waitUntil: 'load' });
  return { context, page, client };
}

async function waitFor(page, test, limit, what) {
  const start = Date.now();
  while (!(await page.evaluate(test))) {
    if (Date.now() - start > limit) throw new Error(`no ${what} within ${limit / 1000} s`);
    await sleep(50);
  }
}

// The demo from the title: once the splash is over (5 s after the first picture), Down to
// "Demo" and B.
async function startDemo(page) {
  await waitFor(page, () => window.helixirBench.firstPicture !== null, 60000, 'first picture');
  await waitFor(page, () => performance.now() - window.helixirBench.firstPicture > 6000, 60000, 'title');
  await sleep(500);
  for (const key of ['ArrowDown', 'Enter']) {
    await page.keyboard.down(key);
    await sleep(150);
    await page.keyboard.up(key);
    await sleep(300);
  }
}

const percentile = (sorted, p) => sorted[Math.min(sorted.length - 1, Math.floor((sorted.length - 1) * p))];

// The intervals between the pictures put on the canvas in [from, to), and how they meet the
// display's beats: a beat that shows two new pictures has hidden one (a double); a picture held
// for more than two beats at 60 Hz (more than 50 ms between pictures) is a skip of the game's
// 30 Hz cadence.
function pacing(puts, beats, from, to) {
  const times = puts.filter((t) => t >= from && t < to);
  const intervals = times.slice(1).map((t, i) => t - times[i]);
  const sorted = [...intervals].sort((a, b) => a - b);
  const mean = intervals.reduce((a, b) => a + b, 0) / Math.max(1, intervals.length);
  const inBeats = beats.filter((t) => t >= from && t < to);
  let doubles = 0;
  let k = 0;
  for (let b = 1; b < inBeats.length; b += 1) {
    let count = 0;
    while (k < times.length && times[k] < inBeats[b]) {
      if (times[k] >= inBeats[b - 1]) count += 1;
      k += 1;
    }
    if (count > 1) doubles += 1;
  }
  const beatMs = inBeats.length > 1 ? (inBeats[inBeats.length - 1] - inBeats[0]) / (inBeats.length - 1) : null;
  return {
    frames: times.length,
    fps: times.length > 1 ? ((times.length - 1) * 1000) / (times[times.length - 1] - times[0]) : 0,
    meanMs: mean,
    p50Ms: percentile(sorted, 0.5),
    p95Ms: percentile(sorted, 0.95),
    minMs: sorted[0],
    maxMs: sorted[sorted.length - 1],
    shortIntervals: intervals.filter((d) => d < FRAME_MS / 2).length,
    skips: intervals.filter((d) => d > FRAME_MS * 1.5).length,
    doubles,
    beatMs,
    // How far the pictures fell behind a steady 30 a second over the span, in ms.
    driftMs: times.length > 1 ? (times[times.length - 1] - times[0]) - (times.length - 1) * FRAME_MS : 0,
  };
}

async function firstPicture() {
  // Run 0 is not counted: it is the browser's own first start (its processes and its audio
  // service start then), which a player's browser has behind it.
  for (let run = 0; run <= runs; run += 1) {
    const { context, page } = await openPage(1280, 720);
    await waitFor(page, () => window.helixirBench.firstPicture !== null, 60000, 'first picture');
    if (run === 0) {
      await context.close();
      continue;
    }
    const seen = await page.evaluate(() => {
      const resources = {};
      for (const entry of performance.getEntriesByType('resource')) {
        const name = entry.name.split('/').pop();
        // The first fetch of each file; a second one would be a file downloaded twice.
        if (resources[name]) resources[name].fetches += 1;
        else resources[name] = { start: entry.startTime, end: entry.responseEnd, fetches: 1 };
      }
      const nav = performance.getEntriesByType('navigation')[0];
      const b = window.helixirBench;
      return { steps: b.steps, firstPut: b.firstPut, firstPicture: b.firstPicture, resources,
               responseEnd: nav.responseEnd };
    });
    say({ kind: 'first', run, ...seen });
    note(`first picture, run ${run}: ${seen.firstPicture.toFixed(0)} ms`);
    await context.close();
  }
}

async function frames(width, height) {
  const { context, page, client } = await openPage(width, height);
  await startDemo(page);
  await sleep(3000); // the demo under way
  await page.evaluate(() => { window.helixirBench.recording = true; });
  const before = { metrics: await metrics(client), cpu: treeCpu(), at: await page.evaluate(() => performance.now()) };
  await sleep(seconds * 1000);
  const after = { metrics: await metrics(client), cpu: treeCpu(), at: await page.evaluate(() => performance.now()) };
  const { puts, beats, scale } = await page.evaluate(() => ({
    puts: window.helixirBench.puts,
    beats: window.helixirBench.beats,
    scale: document.getElementById('canvas').getBoundingClientRect().width / 320,
  }));
  const paced = pacing(puts, beats, before.at, after.at);
  const perFrame = (a, b) => ((b - a) * 1000) / Math.max(1, paced.frames);
  say({
    kind: 'frames', width, height, scale, seconds, ...paced,
    taskMsPerFrame: perFrame(before.metrics.TaskDuration, after.metrics.TaskDuration),
    scriptMsPerFrame: perFrame(before.metrics.ScriptDuration, after.metrics.ScriptDuration),
    treeCpuMsPerFrame: perFrame(before.cpu, after.cpu),
  });
  note(`frames at ${width}x${height}: ${paced.fps.toFixed(2)} a second`);
  await context.close();
}

async function memory() {
  const { context, page, client } = await openPage(1280, 720);
  await startDemo(page);
  const renderer = await rendererPid();
  const start = Date.now();
  for (let minute = 0; minute <= minutes; minute += 1) {
    const wait = start + minute * 60000 - Date.now();
    if (wait > 0) await sleep(wait);
    const m = await metrics(client);
    const wasm = await page.evaluate(() => ({
      heap: Module.HEAP8.length,
      top: typeof Module._helixir_heap_top === 'function' ? Module._helixir_heap_top() >>> 0 : null,
      used: typeof Module._helixir_heap_used === 'function' ? Module._helixir_heap_used() >>> 0 : null,
      frames: window.helixirBench.count,
    }));
    const sample = {
      kind: 'memory', minute, heapBytes: wasm.heap, heapTopBytes: wasm.top, heapUsedBytes: wasm.used, frames: wasm.frames,
      jsHeapUsedBytes: m.JSHeapUsedSize, jsHeapTotalBytes: m.JSHeapTotalSize,
      rendererRssBytes: renderer ? residentBytes(renderer) : null,
    };
    say(sample);
    note(`memory, minute ${minute}: wasm ${wasm.heap} (top ${wasm.top}, used ${wasm.used}), js ${m.JSHeapUsedSize}, tab ${sample.rendererRssBytes}`);
  }
  await context.close();
}

try {
  if (only.includes('first')) await firstPicture();
  if (only.includes('frames')) {
    for (const [width, height] of sizes) await frames(width, height);
  }
  if (only.includes('memory')) await memory();
} finally {
  await browser.close();
  server.close();
}
