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

// What the canvas shows: its size, a hash of its pixels and how much of it is each of a few colours.
async function canvasState(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById('canvas');
    const context = canvas.getContext('2d');
    const { data } = context.getImageData(0, 0, canvas.width, canvas.height);
    let hash = 2166136261;
    let black = 0;
    let titleBlue = 0;
    for (let i = 0; i < data.length; i += 4) {
      hash = Math.imul(hash ^ data[i] ^ (data[i + 1] << 8) ^ (data[i + 2] << 16), 16777619) >>> 0;
      if (data[i] === 0 && data[i + 1] === 0 && data[i + 2] === 0) black += 1;
      // The title's backdrop, 147,160,206 as a 16-bit screen shows it.
      if (data[i] === 148 && data[i + 1] === 162 && data[i + 2] === 206) titleBlue += 1;
    }
    const pixels = data.length / 4;
    return { width: canvas.width, height: canvas.height, hash, black: black / pixels, titleBlue: titleBlue / pixels };
  });
}

async function waitFor(page, what, test, limit) {
  const start = Date.now();
  let state = await canvasState(page);
  while (!test(state)) {
    if (Date.now() - start > limit) {
      check(what, false, `canvas ${JSON.stringify(state)}`);
      return null;
    }
    await new Promise((r) => setTimeout(r, 100));
    state = await canvasState(page);
  }
  check(what, true);
  return state;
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
  const first = await waitFor(page, 'the page shows a first picture', (s) => s.black < 0.99, LOAD_LIMIT_MS);
  if (first) console.log(`first picture after ${Date.now() - started} ms`);
  check('the canvas is the game\'s 320 x 240', first && first.width === 320 && first.height === 240,
    first ? `${first.width} x ${first.height}` : 'no picture');

  // The splash holds the loop for a few seconds; the title follows with its blue backdrop.
  const title = await waitFor(page, 'the title screen appears', (s) => s.titleBlue > 0.05, STEP_LIMIT_MS);
  await shoot(page, 'title.png');

  if (title) {
    // Start (the first line of the menu), then the first creature of the choice.
    await press(page, 'Enter');
    await new Promise((r) => setTimeout(r, 500));
    await press(page, 'Enter');
    const game = await waitFor(page, 'keys start a game: the title is gone', (s) => s.titleBlue < 0.001, STEP_LIMIT_MS);
    if (game) {
      await new Promise((r) => setTimeout(r, 1000));
      const later = await canvasState(page);
      check('the game moves on by itself', later.hash !== game.hash);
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
