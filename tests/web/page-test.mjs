// Plays the game's page in headless Chromium: serves the page folder on 127.0.0.1, loads it,
// waits for the title screen, starts a game with the keys and checks that the game's screen
// replaces the title; any error on the page's console fails the run.
//   node page-test.mjs PAGE_DIR [SHOTS_DIR]
// PAGE_DIR holds index.html, helixir.js, helixir.wasm and helixir.data; SHOTS_DIR receives
// screenshots of each step (title.png, game.png) for a person to look at.
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

const pageDir = path.resolve(process.argv[2] || '.');
const shotsDir = process.argv[3] ? path.resolve(process.argv[3]) : null;
const browserPath = process.env.HELIXIR_CHROMIUM || '/usr/bin/chromium';
// Generous bounds for a loaded machine: they end a stuck run, they measure nothing.
const LOAD_LIMIT_MS = 120000;
const STEP_LIMIT_MS = 60000;
// The desktop's golden screens, and how many pixels of a menu screen may differ from them. Outside
// the text every pixel is the desktop's; the text's glyphs are placed by SDL2_ttf here and by
// SDL_ttf 2.0.11 there, and some land a pixel apart (1210 pixels of the title, 2074 of the
// choice of creature, where the menus' letters cover some 6000): 5 % of the screen bounds that
// and still fails a screen that is not the one expected, or one drawn wrong beyond its text.
const goldenDir = path.join(path.dirname(new URL(import.meta.url).pathname), '..', 'golden');
const golden = (name) => path.join(goldenDir, name);
const TEXT_BOUND = (320 * 240 * 5) / 100;

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.png': 'image/png',
};

// A static server for the page folder alone, on the loopback address.
function serve(dir) {
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
    const file = path.join(dir, name === '/' ? 'index.html' : name);
    if (!file.startsWith(dir + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404);
      response.end('not found');
      return;
    }
    response.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(response);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

let failures = 0;
let passes = 0;
function check(what, ok, detail = '') {
  if (ok) {
    passes += 1;
    console.log(`ok: ${what}`);
  } else {
    failures += 1;
    console.log(`FAILED: ${what}${detail ? ` (${detail})` : ''}`);
  }
}

// What the canvas shows: its size, a hash of its pixels and how much of it is black.
async function canvasState(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById('canvas');
    const context = canvas.getContext('2d');
    const { data } = context.getImageData(0, 0, canvas.width, canvas.height);
    let hash = 2166136261;
    let black = 0;
    for (let i = 0; i < data.length; i += 4) {
      hash = Math.imul(hash ^ data[i] ^ (data[i + 1] << 8) ^ (data[i + 2] << 16), 16777619) >>> 0;
      if (data[i] === 0 && data[i + 1] === 0 && data[i + 2] === 0) black += 1;
    }
    const pixels = data.length / 4;
    return { width: canvas.width, height: canvas.height, hash, black: black / pixels };
  });
}

// How many of the canvas's pixels differ from a desktop golden screen (tests/golden).
async function differingPixels(page, golden) {
  const url = `data:image/png;base64,${fs.readFileSync(golden).toString('base64')}`;
  return page.evaluate(async (source) => {
    // The file's own values, untouched by colour management.
    const blob = await (await fetch(source)).blob();
    const picture = await createImageBitmap(blob, { colorSpaceConversion: 'none', premultiplyAlpha: 'none' });
    const scratch = document.createElement('canvas');
    scratch.width = picture.width;
    scratch.height = picture.height;
    const context = scratch.getContext('2d', { willReadFrequently: true });
    context.drawImage(picture, 0, 0);
    const want = context.getImageData(0, 0, scratch.width, scratch.height).data;
    const canvas = document.getElementById('canvas');
    const have = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    if (want.length !== have.length) return -1;
    let count = 0;
    for (let i = 0; i < want.length; i += 4) {
      if (want[i] !== have[i] || want[i + 1] !== have[i + 1] || want[i + 2] !== have[i + 2]) count += 1;
    }
    return count;
  }, url);
}

// Polls probe() until test() holds; fails the step after `limit` ms. Returns the last value, or
// null on failure.
async function waitUntil(page, what, probe, test, limit) {
  const start = Date.now();
  let value = await probe();
  while (!test(value)) {
    if (Date.now() - start > limit) {
      check(what, false, `last seen: ${JSON.stringify(value)}`);
      return null;
    }
    await new Promise((r) => setTimeout(r, 100));
    value = await probe();
  }
  check(what, true);
  return value;
}

async function press(page, key) {
  await page.keyboard.down(key);
  await new Promise((r) => setTimeout(r, 150)); // held across a few of the game's frames
  await page.keyboard.up(key);
}

async function shoot(page, name) {
  if (!shotsDir) return;
  fs.mkdirSync(shotsDir, { recursive: true });
  await page.screenshot({ path: path.join(shotsDir, name) });
}

const server = await serve(pageDir);
const address = `http://127.0.0.1:${server.address().port}/`;
const browser = await puppeteer.launch({
  executablePath: browserPath,
  headless: true,
  args: ['--no-sandbox', '--autoplay-policy=no-user-gesture-required', '--window-size=1024,768'],
  defaultViewport: { width: 1024, height: 768 },
});
const problems = [];
try {
  const page = await browser.newPage();
  page.on('console', (message) => {
    const text = message.text();
    if (message.type() === 'error') problems.push(`console error: ${text}`);
    if (process.env.HELIXIR_WEB_TEST_VERBOSE) console.log(`page ${message.type()}: ${text}`);
  });
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  page.on('requestfailed', (request) => problems.push(`request failed: ${request.url()}`));
  page.on('response', (response) => {
    if (response.status() >= 400) problems.push(`HTTP ${response.status()}: ${response.url()}`);
  });

  const started = Date.now();
  await page.goto(address, { waitUntil: 'load' });
  const first = await waitUntil(page, 'the page shows a first picture', () => canvasState(page), (s) => s.black < 0.99, LOAD_LIMIT_MS);
  if (first) console.log(`first picture after ${Date.now() - started} ms`);
  check('the canvas is the game\'s 320 x 240', first && first.width === 320 && first.height === 240,
    first ? `${first.width} x ${first.height}` : 'no picture');

  // The splash holds the loop for a few seconds; then the title, as the desktop draws it but for
  // the text, whose glyphs SDL2_ttf may place otherwise than the desktop's SDL_ttf.
  const title = await waitUntil(page, 'the title screen appears, as on the desktop',
    () => differingPixels(page, golden('title.png')), (n) => n >= 0 && n <= TEXT_BOUND, STEP_LIMIT_MS);
  if (title !== null) console.log(`title: ${title} pixels differ from the desktop's`);
  await shoot(page, 'title.png');

  if (title !== null) {
    // Start (the first line of the menu) opens the choice of creature.
    await press(page, 'Enter');
    const selection = await waitUntil(page, 'Enter opens the choice of creature, as on the desktop',
      () => differingPixels(page, golden('selection.png')), (n) => n >= 0 && n <= TEXT_BOUND, STEP_LIMIT_MS);
    if (selection !== null) console.log(`selection: ${selection} pixels differ from the desktop's`);
    await shoot(page, 'selection.png');
    // The first creature of the choice starts a game: the sea replaces the menu.
    await press(page, 'Enter');
    const game = await waitUntil(page, 'Enter starts a game',
      () => differingPixels(page, golden('selection.png')), (n) => n > 320 * 240 / 4, STEP_LIMIT_MS);
    if (game !== null) {
      const before = await canvasState(page);
      await waitUntil(page, 'the game moves on by itself', () => canvasState(page), (s) => s.hash !== before.hash,
        STEP_LIMIT_MS);
      await shoot(page, 'game.png');
    }
  }
} finally {
  await browser.close();
  server.close();
}
check('no error on the page', problems.length === 0, problems.join('; '));
console.log(`${passes} passed, ${failures} failed`);
process.exit(failures === 0 ? 0 : 1);
