// bench/web/bench.sh's table, from what it measured: the sizes (one "file raw gzip brotli" a line),
// the page's figures and the desktop's (bench/web/bench.mjs's and bench.sh's JSON lines).
//   node bench/web/bench-table.mjs SIZES PAGE.jsonl DESKTOP.jsonl
import fs from 'node:fs';

const [sizesFile, pageFile, desktopFile] = process.argv.slice(2);
const lines = (file) => (fs.existsSync(file) ? fs.readFileSync(file, 'utf8').split('\n').filter(Boolean) : []);
const records = [...lines(pageFile), ...lines(desktopFile)].map((line) => JSON.parse(line));
const of = (kind) => records.filter((r) => r.kind === kind);

const MB = (bytes) => (bytes / 1e6).toFixed(2);
const ms = (value) => (value === null || value === undefined || Number.isNaN(value) ? 'n/a' : value.toFixed(1));
const row = (what, value, bound = "", result = "") =>
  console.log(`${what.padEnd(58)} ${String(value).padStart(12)}  ${bound.padEnd(10)} ${result}`.trimEnd());
const median = (values) => {
  const sorted = values.filter((v) => typeof v === 'number').sort((a, b) => a - b);
  if (!sorted.length) return null;
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};
const range = (values) => {
  const sorted = values.filter((v) => typeof v === 'number').sort((a, b) => a - b);
  return sorted.length ? `${sorted[0].toFixed(0)}-${sorted[sorted.length - 1].toFixed(0)}` : 'n/a';
};

console.log(`${'what'.padEnd(58)} ${'measured'.padStart(12)}  ${'bound'.padEnd(10)} result`);

// Download.
let rawTotal = 0;
let gzTotal = 0;
let brTotal = 0;
for (const line of lines(sizesFile)) {
  const [file, raw, gz, br] = line.split(' ');
  rawTotal += Number(raw);
  gzTotal += Number(gz);
  brTotal += Number(br);
  row(`download: ${file} (as is / gzip -9 / brotli), MB`, `${MB(raw)} / ${MB(gz)} / ${MB(br)}`);
}
if (rawTotal) {
  row('download: total gzip -9, MB', MB(gzTotal), '3 (aim 2)', gzTotal <= 3e6 ? (gzTotal <= 2e6 ? 'pass, aim met' : 'pass') : 'FAIL');
  row('download: total brotli, MB', MB(brTotal), '3 (aim 2)', brTotal <= 3e6 ? (brTotal <= 2e6 ? 'pass, aim met' : 'pass') : 'FAIL');
  row('download: total as is, MB', MB(rawTotal));
}

// The first picture, and where its time went (medians of the runs, ms from the navigation's start).
const first = of('first');
if (first.length) {
  const step = (pick) => median(first.map(pick));
  const resource = (name, end) => (r) => (r.resources[name] ? r.resources[name][end] : null);
  const compiled = (r) => r.steps['instantiateStreaming done'] ?? r.steps['instantiate done'] ?? null;
  const picture = median(first.map((r) => r.firstPicture));
  row(`first picture, median of ${first.length} first visits, ms`, ms(picture), '2000', picture <= 2000 ? 'pass' : 'FAIL');
  row('  its range over the runs, ms', range(first.map((r) => r.firstPicture)));
  row('  page loaded (HTML), ms', ms(step((r) => r.responseEnd)));
  row('  helixir.js loaded, ms', ms(step(resource('helixir.js', 'end'))));
  row('  helixir.wasm requested, ms', ms(step(resource('helixir.wasm', 'start'))));
  row('  helixir.data requested, ms', ms(step(resource('helixir.data', 'start'))));
  row('  helixir.wasm loaded, ms', ms(step(resource('helixir.wasm', 'end'))));
  row('  helixir.data loaded, ms', ms(step(resource('helixir.data', 'end'))));
  row('  wasm compiled and instantiated, ms', ms(step(compiled)));
  row('  runtime ready, main starts, ms', ms(step((r) => r.steps.runtime ?? null)));
  row('  first picture put on the canvas (any), ms', ms(step((r) => r.firstPut)));
  const twice = first.filter((r) => Object.values(r.resources).some((f) => f.fetches > 1)).length;
  row('  runs that fetched a file twice', twice, '0', twice ? 'FAIL' : 'pass');
}

// Frames.
for (const r of of('frames')) {
  const at = `page ${r.width}x${r.height} (picture ${r.scale}x)`;
  row(`frames a second, ${at}, ${r.seconds} s of demo`, r.fps.toFixed(2), '30');
  row(`  interval mean / median / p95 / max, ms`, `${ms(r.meanMs)} / ${ms(r.p50Ms)} / ${ms(r.p95Ms)} / ${ms(r.maxMs)}`);
  row(`  skips (>50 ms) / doubles (2 in a beat of ${ms(r.beatMs)} ms)`, `${r.skips} / ${r.doubles}`);
  row(`  behind a steady 30 a second after ${r.frames} frames, ms`, ms(r.driftMs));
  row('  browser CPU per frame: main thread (tasks / script), ms', `${ms(r.taskMsPerFrame)} / ${ms(r.scriptMsPerFrame)}`);
  row('  browser CPU per frame: all its processes, ms', ms(r.treeCpuMsPerFrame));
}
for (const r of of('desktop')) {
  row(`desktop build under Xvfb, --scale ${r.scale}: frames a second`, r.fps.toFixed(2), '30');
  row(`  interval mean / median / p95 / max, ms`, `${ms(r.meanMs)} / ${ms(r.p50Ms)} / ${ms(r.p95Ms)} / ${ms(r.maxMs)}`);
  row('  skips (>50 ms) / short (<16.7 ms)', `${r.skips} / ${r.shortIntervals}`);
  row('  CPU per frame: the game / the X server, ms', `${ms(r.gameCpuMsPerFrame)} / ${ms(r.xCpuMsPerFrame)}`);
}

// Memory.
const memory = of('memory');
if (memory.length) {
  const MiB = (bytes) => (bytes === null || bytes === undefined ? 'n/a' : (bytes / 1048576).toFixed(1));
  const figures = (m) => [m.heapBytes, m.heapTopBytes, m.heapUsedBytes, m.jsHeapUsedBytes, m.rendererRssBytes];
  row("memory, MiB: wasm heap / its top / malloc'd / JS heap / tab", '');
  for (const m of memory) row(`  minute ${m.minute}`, figures(m).map(MiB).join(' / '));
  if (memory.length > 2) {
    // Flat: over the second half of the run nothing grows by more than a little (in the first
    // minutes the demo and the browser settle).
    const a = memory[Math.floor((memory.length - 1) / 2)];
    const b = memory[memory.length - 1];
    const growth = figures(b).map((v, i) => (v !== null && figures(a)[i] !== null ? v - figures(a)[i] : 0));
    const [heap, top, used, js, tab] = growth;
    const flat = heap === 0 && top <= 1048576 && used <= 1048576 && js <= 2097152 && tab <= 4194304;
    row(`  grown from minute ${a.minute} to ${b.minute}`, growth.map(MiB).join(' / '), 'flat', flat ? 'pass' : 'GROWS');
    const first = figures(memory[0]);
    row(`  grown from minute 0 to ${b.minute}`, figures(b).map((v, i) => (v !== null && first[i] !== null ? MiB(v - first[i]) : 'n/a')).join(' / '));
  }
}
