// What the page's tests share: the page folder and screenshots from the command line, a static
// server, checks that count, the canvas read back and compared with the desktop's golden screens,
// keys and fingers, and the player's files as the game and IndexedDB hold them.
//   node X-test.mjs PAGE_DIR [SHOTS_DIR]
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

export const pageDir = path.resolve(process.argv[2] || '.');
export const shotsDir = process.argv[3] ? path.resolve(process.argv[3]) : null;
export const browserPath = process.env.HELIXIR_CHROMIUM || '/usr/bin/chromium';
// Generous bounds for a loaded machine: they end a stuck run, they measure nothing.
export const LOAD_LIMIT_MS = 120000;
export const STEP_LIMIT_MS = 60000;
// The desktop's golden screens, and how many pixels of a menu screen may differ from them. Outside
// the text every pixel is the desktop's; the text's glyphs are placed by SDL2_ttf here and by
// SDL_ttf 2.0.11 there, and some land a pixel apart (1210 pixels of the title, 2074 of the
// choice of creature, where the menus' letters cover some 6000): 5 % of the screen bounds that
// and still fails a screen that is not the one expected, or one drawn wrong beyond its text.
export const goldenDir = path.join(path.dirname(new URL(import.meta.url).pathname), '..', 'golden');
export const golden = (name) => path.join(goldenDir, name);
export const TEXT_BOUND = (320 * 240 * 5) / 100;

export const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.png': 'image/png',
  '.webmanifest': 'application/manifest+json',
};

// A static server for a page folder alone, on the loopback address, as hosts serve one: under
// `base` (a sub-path such as '/games/helixir/'; the folder's own address without its last slash
// is sent on to it). While it runs, a test may serve another folder (server.dir: a later build)
// and give a file a fault as hosts have them (server.faults[name]):
//   'missing'   404
//   'cut'       the full length announced, half of it sent, then the connection drops
//   'damaged'   the full length, with bytes in its middle changed
//   { type }    served as that type
export function serve(dir, { base = '/' } = {}) {
  const server = http.createServer((request, response) => {
    const asked = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
    if (`${asked}/` === base) {
      response.writeHead(301, { Location: base });
      response.end();
      return;
    }
    const name = asked.startsWith(base) ? asked.slice(base.length) || 'index.html' : null;
    const file = name === null ? null : path.join(server.dir, name);
    const fault = name === null ? undefined : server.faults[name];
    if (file === null || !file.startsWith(server.dir + path.sep) || !fs.existsSync(file) ||
        !fs.statSync(file).isFile() || fault === 'missing') {
      response.writeHead(404);
      response.end('not found');
      return;
    }
    const bytes = fs.readFileSync(file);
    const type = (fault && fault.type) || types[path.extname(file)] || 'application/octet-stream';
    response.writeHead(200, { 'Content-Type': type, 'Content-Length': bytes.length, 'Cache-Control': 'no-cache' });
    if (fault === 'cut') {
      response.write(bytes.subarray(0, Math.floor(bytes.length / 2)), () => setTimeout(() => response.destroy(), 50));
      return;
    }
    if (fault === 'damaged') {
      const changed = Buffer.from(bytes);
      for (let i = Math.floor(changed.length / 2); i < Math.floor(changed.length / 2) + 64 && i < changed.length; i += 1) {
        changed[i] ^= 0x5a;
      }
      response.end(changed);
      return;
    }
    response.end(bytes);
  });
  server.dir = path.resolve(dir);
  server.faults = {};
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

let failures = 0;
let passes = 0;
export function check(what, ok, detail = '') {
  if (ok) {
    passes += 1;
    console.log(`ok: ${what}`);
  } else {
    failures += 1;
    console.log(`FAILED: ${what}${detail ? ` (${detail})` : ''}`);
  }
}

// What the canvas shows: its size, a hash of its pixels and how much of it is black.
export async function canvasState(page) {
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

// A picture file (a desktop golden screen) as the page receives it, and the page's reading of its
// RGBA pixels: the file's own values, untouched by colour management. openPage gives every page
// helixirPicturePixels.
export const pictureSource = (file) => `data:image/png;base64,${fs.readFileSync(file).toString('base64')}`;
export function installPictureReader() {
  window.helixirPicturePixels = async (source) => {
    const blob = await (await fetch(source)).blob();
    const picture = await createImageBitmap(blob, { colorSpaceConversion: 'none', premultiplyAlpha: 'none' });
    const scratch = document.createElement('canvas');
    scratch.width = picture.width;
    scratch.height = picture.height;
    const context = scratch.getContext('2d', { willReadFrequently: true });
    context.drawImage(picture, 0, 0);
    return context.getImageData(0, 0, scratch.width, scratch.height).data;
  };
}

// How many of the canvas's pixels differ from a desktop golden screen (tests/golden), in the
// rectangle `area` ({ x, y, w, h }) or on the whole screen.
export async function differingPixels(page, golden, area = null) {
  return page.evaluate(async (source, box) => {
    const want = await window.helixirPicturePixels(source);
    const canvas = document.getElementById('canvas');
    const have = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    if (want.length !== have.length) return -1;
    const area = box || { x: 0, y: 0, w: canvas.width, h: canvas.height };
    let count = 0;
    for (let y = area.y; y < area.y + area.h; y += 1) {
      for (let x = area.x; x < area.x + area.w; x += 1) {
        const i = (y * canvas.width + x) * 4;
        if (want[i] !== have[i] || want[i + 1] !== have[i + 1] || want[i + 2] !== have[i + 2]) count += 1;
      }
    }
    return count;
  }, pictureSource(golden), area);
}

// The pause menu's panel: its lines ("Resume", "Quit to Title", "Quit Game") on black, right of
// the arrow's column; and the arrow's column. Whatever the sea behind, both are drawn the same
// as in the desktop's golden pause screen, whose arrow stands on "Quit to Title". The text's
// glyphs may land a pixel apart (as on the title), so a tenth of the lines' rectangle may differ;
// a game without the panel differs in most of it.
export const PANEL_LINES = { x: 76, y: 96, w: 172, h: 88 };
export const PANEL_ARROW = { x: 50, y: 96, w: 26, h: 88 };
export const pauseShown = (n) => n >= 0 && n <= (PANEL_LINES.w * PANEL_LINES.h) / 10;
// The arrow is a picture, not text: drawn where the golden screen has it, it differs in no pixel.
export const ARROW_BOUND = 20;

// The share of a rectangle's pixels within `tolerance` of a colour.
export async function colourShare(page, area, colour, tolerance) {
  return page.evaluate((box, want, near) => {
    const canvas = document.getElementById('canvas');
    const { data } = canvas.getContext('2d').getImageData(box.x, box.y, box.w, box.h);
    let close = 0;
    for (let i = 0; i < data.length; i += 4) {
      if (Math.abs(data[i] - want[0]) <= near && Math.abs(data[i + 1] - want[1]) <= near &&
          Math.abs(data[i + 2] - want[2]) <= near) close += 1;
    }
    return close / (box.w * box.h);
  }, area, colour, tolerance);
}

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Polls probe() until test() holds; fails the step after `limit` ms. Returns the last value, or
// null on failure.
export async function waitUntil(page, what, probe, test, limit) {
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

export async function press(page, key) {
  await page.keyboard.down(key);
  await new Promise((r) => setTimeout(r, 150)); // held across a few of the game's frames
  await page.keyboard.up(key);
}

export async function shoot(page, name) {
  if (!shotsDir) return;
  fs.mkdirSync(shotsDir, { recursive: true });
  await page.screenshot({ path: path.join(shotsDir, name) });
}

// Fingers on the page, through the DevTools protocol ({ x, y, id } each): a touchStart or
// touchMove lists all the fingers down after it; a touchEnd those lifted (none: all of them).
export async function touches(client, type, points) {
  await client.send('Input.dispatchTouchEvent', { type, touchPoints: points });
}
export async function centreOf(page, selector, dx = 0, dy = 0) {
  return page.$eval(selector, (element, across, down) => {
    const box = element.getBoundingClientRect();
    return { x: box.left + box.width * (0.5 + across), y: box.top + box.height * (0.5 + down) };
  }, dx, dy);
}
export async function tapOn(page, client, selector) {
  const at = await centreOf(page, selector);
  await touches(client, 'touchStart', [{ ...at, id: 1 }]);
  await sleep(150); // held across a few of the game's frames
  await touches(client, 'touchEnd', []);
}

// The player's table in the game's working folder, as the program sees it; null before it runs.
export async function playerTable(page) {
  return page.evaluate(() => {
    if (!window.Module || !Module.calledRun || !Module.FS) return null;
    try {
      return Array.from(Module.FS.readFile('/home/web_user/.local/share/helixir/scores.txt'));
    } catch (e) {
      return null;
    }
  });
}
// A page of the site that is not the game (answered by the test itself), to reach the site's
// IndexedDB while no game runs. openPage and address are a session's (startSession).
export async function siteBlank(openPage, address, seconds = 1234576) {
  const page = await openPage(seconds);
  await page.setRequestInterception(true);
  page.on('request', (request) => (request.url() === `${address}blank`
    ? request.respond({ status: 200, contentType: 'text/html', body: '<!doctype html><title>blank</title><link rel="icon" href="data:,">' })
    : request.continue()));
  await page.goto(`${address}blank`, { waitUntil: 'load' });
  return page;
}
// Writes records into the home's IndexedDB store as the page keeps them ({ timestamp, mode,
// contents }), keyed by path, making the store where the site has none yet. Each record is
// { path, mode, bytes (an array) or contents, time (default now) }.
export async function putRecords(page, records) {
  return page.evaluate((list) => new Promise((resolve, reject) => {
    const request = indexedDB.open('/home/web_user', 21);
    request.onupgradeneeded = () => request.result.createObjectStore('FILE_DATA');
    request.onerror = () => reject(request.error);
    request.onsuccess = () => {
      const db = request.result;
      const transaction = db.transaction('FILE_DATA', 'readwrite');
      const store = transaction.objectStore('FILE_DATA');
      for (const r of list) {
        const contents = r.bytes ? new Uint8Array(r.bytes) : r.contents;
        store.put({ timestamp: new Date(r.time ?? Date.now()), mode: r.mode, contents }, r.path);
      }
      transaction.oncomplete = () => { db.close(); resolve(true); };
      transaction.onerror = () => reject(transaction.error);
    };
  }), records);
}
// The same file as kept in the browser's IndexedDB; null when not kept (yet).
export async function keptTable(page) {
  return page.evaluate(() => new Promise((resolve) => {
    const request = indexedDB.open('/home/web_user');
    request.onerror = () => resolve(null);
    request.onsuccess = () => {
      const db = request.result;
      if (!db.objectStoreNames.contains('FILE_DATA')) {
        db.close();
        resolve(null);
        return;
      }
      const get = db.transaction('FILE_DATA', 'readonly').objectStore('FILE_DATA')
        .get('/home/web_user/.local/share/helixir/scores.txt');
      get.onsuccess = () => {
        db.close();
        const kept = get.result && get.result.contents;
        resolve(kept ? Array.from(new Uint8Array(kept.buffer, kept.byteOffset, kept.byteLength)) : null);
      };
      get.onerror = () => {
        db.close();
        resolve(null);
      };
    };
  }));
}
// The replays in the game's folder, newest name last, as byte arrays.
export async function replays(page) {
  return page.evaluate(() => {
    const folder = '/home/web_user/.local/share/helixir/replays';
    try {
      return Module.FS.readdir(folder).filter((n) => n.endsWith('.hxr')).sort()
        .map((n) => Array.from(Module.FS.readFile(`${folder}/${n}`)));
    } catch (e) {
      return [];
    }
  });
}
export const sameBytes = (a, b) => a !== null && b !== null && a.length === b.length && a.every((v, i) => v === b[i]);

// The server and the browser of one test script, and the problems seen on its pages' consoles.
export async function startSession({ base = '/' } = {}) {
  const server = await serve(pageDir, { base });
  const address = `http://127.0.0.1:${server.address().port}${base}`;
  const browser = await puppeteer.launch({
    executablePath: browserPath,
    headless: true,
    args: ['--no-sandbox', '--autoplay-policy=no-user-gesture-required', '--window-size=1024,768'],
    defaultViewport: { width: 1024, height: 768 },
  });
  const problems = [];

  // A page of the game with its console watched. `seconds` fixes the game's wall-clock second, on
  // which its random start depends: on 1234576 the player survives more than 40 s without
  // steering, on 1234567 the game ends by itself within seconds, with a score for the table.
  // A page of a fresh profile (`alone`) keeps nothing of the others: no service worker, no
  // storage, no cache.
  async function openPage(seconds, device = null, { alone = false } = {}) {
    const page = await (alone ? await browser.createBrowserContext() : browser).newPage();
    if (device) await page.emulate(device);
    await page.evaluateOnNewDocument((second) => {
      window.helixirEnvironment = { HELIXIR_FIXED_SECONDS: String(second) };
    }, seconds);
    await page.evaluateOnNewDocument(installPictureReader);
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
    return page;
  }


  async function close() {
    await browser.close();
    server.close();
  }
  return { address, browser, server, problems, openPage, close };
}

export const titleShown = (n) => n >= 0 && n <= TEXT_BOUND;

// Ends the script: no error on any page's console, then the count of checks and the status.
export function finish(problems) {
  check('no error on the page', problems.length === 0, problems.join('; '));
  console.log(`${passes} passed, ${failures} failed`);
  process.exit(failures === 0 ? 0 : 1);
}
