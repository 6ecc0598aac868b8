// Plays the game's page in headless Chromium: serves the page folder on 127.0.0.1 and, on a
// desktop, waits for the title screen, starts a game with the keys, and pauses it by taking the
// focus away and by hiding the tab; on a phone (touch emulated), plays with the on-screen
// controls, two fingers at once, into the pause menu and back to the title; then plays a game to
// its name entry and checks that the table is kept in IndexedDB and read again after a reload;
// a second tab waits for the first; a browser that refuses storage still plays and says so.
// Any error on the page's console fails the run.
//   node page-test.mjs PAGE_DIR [SHOTS_DIR]
// PAGE_DIR holds index.html, helixir.js, helixir.wasm and helixir.data; SHOTS_DIR receives
// screenshots of the steps (title.png, game.png, pause-blur.png, phone.png, phone-pause.png,
// name-entry.png) for a person to look at.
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

// How many of the canvas's pixels differ from a desktop golden screen (tests/golden), in the
// rectangle `area` ({ x, y, w, h }) or on the whole screen.
async function differingPixels(page, golden, area = null) {
  const url = `data:image/png;base64,${fs.readFileSync(golden).toString('base64')}`;
  return page.evaluate(async (source, box) => {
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
    const area = box || { x: 0, y: 0, w: canvas.width, h: canvas.height };
    let count = 0;
    for (let y = area.y; y < area.y + area.h; y += 1) {
      for (let x = area.x; x < area.x + area.w; x += 1) {
        const i = (y * canvas.width + x) * 4;
        if (want[i] !== have[i] || want[i + 1] !== have[i + 1] || want[i + 2] !== have[i + 2]) count += 1;
      }
    }
    return count;
  }, url, area);
}

// The pause menu's panel: its lines ("Resume", "Quit to Title", "Quit Game") on black, right of
// the arrow's column; and the arrow's column. Whatever the sea behind, both are drawn the same
// as in the desktop's golden pause screen, whose arrow stands on "Quit to Title". The text's
// glyphs may land a pixel apart (as on the title), so a tenth of the lines' rectangle may differ;
// a game without the panel differs in most of it.
const PANEL_LINES = { x: 76, y: 96, w: 172, h: 88 };
const PANEL_ARROW = { x: 50, y: 96, w: 26, h: 88 };
const pauseShown = (n) => n >= 0 && n <= (PANEL_LINES.w * PANEL_LINES.h) / 10;
// The arrow is a picture, not text: drawn where the golden screen has it, it differs in no pixel.
const ARROW_BOUND = 20;

// The share of a rectangle's pixels within `tolerance` of a colour.
async function colourShare(page, area, colour, tolerance) {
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

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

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

// Fingers on the page, through the DevTools protocol ({ x, y, id } each): a touchStart or
// touchMove lists all the fingers down after it; a touchEnd those lifted (none: all of them).
async function touches(client, type, points) {
  await client.send('Input.dispatchTouchEvent', { type, touchPoints: points });
}
async function centreOf(page, selector, dx = 0, dy = 0) {
  return page.$eval(selector, (element, across, down) => {
    const box = element.getBoundingClientRect();
    return { x: box.left + box.width * (0.5 + across), y: box.top + box.height * (0.5 + down) };
  }, dx, dy);
}
async function tapOn(page, client, selector) {
  const at = await centreOf(page, selector);
  await touches(client, 'touchStart', [{ ...at, id: 1 }]);
  await sleep(150); // held across a few of the game's frames
  await touches(client, 'touchEnd', []);
}

// The player's table in the game's working folder, as the program sees it; null before it runs.
async function playerTable(page) {
  return page.evaluate(() => {
    if (!window.Module || !Module.calledRun || !Module.FS) return null;
    try {
      return Array.from(Module.FS.readFile('/home/web_user/.local/share/helixir/scores.txt'));
    } catch (e) {
      return null;
    }
  });
}
// The same file as kept in the browser's IndexedDB; null when not kept (yet).
async function keptTable(page) {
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
async function replays(page) {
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
const sameBytes = (a, b) => a !== null && b !== null && a.length === b.length && a.every((v, i) => v === b[i]);

const server = await serve(pageDir);
const address = `http://127.0.0.1:${server.address().port}/`;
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
async function openPage(seconds, device = null) {
  const page = await browser.newPage();
  if (device) await page.emulate(device);
  await page.evaluateOnNewDocument((second) => {
    window.helixirEnvironment = { HELIXIR_FIXED_SECONDS: String(second) };
  }, seconds);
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

const titleShown = (n) => n >= 0 && n <= TEXT_BOUND;

try {
  // With the keys, on a desktop.
  const page = await openPage(1234576);
  const started = Date.now();
  await page.goto(address, { waitUntil: 'load' });
  const first = await waitUntil(page, 'the page shows a first picture', () => canvasState(page), (s) => s.black < 0.99, LOAD_LIMIT_MS);
  if (first) console.log(`first picture after ${Date.now() - started} ms`);
  check('the canvas is the game\'s 320 x 240', first && first.width === 320 && first.height === 240,
    first ? `${first.width} x ${first.height}` : 'no picture');
  check('no touch controls on a desktop',
    await page.$eval('#dpad', (e) => getComputedStyle(e.parentElement).display === 'none'));

  // The splash holds the loop for a few seconds; then the title, as the desktop draws it but for
  // the text, whose glyphs SDL2_ttf may place otherwise than the desktop's SDL_ttf.
  const title = await waitUntil(page, 'the title screen appears, as on the desktop',
    () => differingPixels(page, golden('title.png')), titleShown, STEP_LIMIT_MS);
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
      const lines = () => differingPixels(page, golden('pause.png'), PANEL_LINES);
      const noPanel = (n) => n > (PANEL_LINES.w * PANEL_LINES.h) / 2;
      check('no pause menu while the game runs', noPanel(await lines()));

      // The window losing the focus pauses the game, as on the desktop.
      await page.evaluate(() => window.dispatchEvent(new FocusEvent('blur')));
      if (await waitUntil(page, 'losing the focus opens the pause menu', lines, pauseShown, STEP_LIMIT_MS) !== null) {
        await shoot(page, 'pause-blur.png');
      }
      await page.evaluate(() => window.dispatchEvent(new FocusEvent('focus')));
      await press(page, 'Escape'); // Start closes the menu
      await waitUntil(page, 'Start closes the pause menu', lines, noPanel, STEP_LIMIT_MS);

      // So does the tab being hidden (another tab, the browser minimised). A hidden game draws
      // nothing, as a minimised window on the desktop: the menu shows when the tab is back.
      await page.evaluate(() => {
        Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
        Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' });
        document.dispatchEvent(new Event('visibilitychange'));
      });
      await sleep(500);
      await page.evaluate(() => {
        delete document.hidden;
        delete document.visibilityState;
        document.dispatchEvent(new Event('visibilitychange'));
      });
      await waitUntil(page, 'a tab hidden and shown again shows the pause menu', lines, pauseShown, STEP_LIMIT_MS);
    }
  }
  await page.close();

  // With the fingers, on a phone held upright: the controls below the picture.
  const phone = await openPage(1234576, {
    viewport: { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true },
    userAgent: 'Mozilla/5.0 (Linux; Android 13; Pixel 7) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Mobile Safari/537.36',
  });
  const client = await phone.target().createCDPSession();
  await phone.goto(address, { waitUntil: 'load' });
  const layout = await phone.evaluate(() => {
    const box = (id) => document.getElementById(id).getBoundingClientRect().toJSON();
    return { canvas: box('canvas'), dpad: box('dpad'), b: box('key-b'), start: box('key-start'),
             shown: getComputedStyle(document.getElementById('left')).display !== 'none' };
  });
  check('touch controls on a phone', layout.shown);
  check('the controls are below the picture, never on it',
    ['dpad', 'b', 'start'].every((k) => layout[k].top >= layout.canvas.bottom && layout[k].bottom <= 844),
    JSON.stringify(layout));
  check('the picture fills the phone\'s width at a whole scale (3 screen pixels a game pixel)',
    Math.abs(layout.canvas.width - 320) < 0.5, `${layout.canvas.width} wide`);

  const phoneTitle = await waitUntil(phone, 'the title on a phone', () => differingPixels(phone, golden('title.png')),
    titleShown, LOAD_LIMIT_MS);
  if (phoneTitle !== null) {
    await tapOn(phone, client, '#key-b');
    await waitUntil(phone, 'B opens the choice of creature', () => differingPixels(phone, golden('selection.png')),
      (n) => n >= 0 && n <= TEXT_BOUND, STEP_LIMIT_MS);
    await tapOn(phone, client, '#key-b');
    const inGame = await waitUntil(phone, 'B starts a game', () => differingPixels(phone, golden('selection.png')),
      (n) => n > 320 * 240 / 4, STEP_LIMIT_MS);
    if (inGame !== null) {
      // Two fingers at once: one holds the pad to the right, the other B.
      const right = await centreOf(phone, '#dpad', 0.35, 0);
      const b = await centreOf(phone, '#key-b');
      await touches(client, 'touchStart', [{ ...right, id: 1 }]);
      await touches(client, 'touchStart', [{ ...right, id: 1 }, { ...b, id: 2 }]);
      await sleep(300);
      const bothHeld = await phone.evaluate(() => document.querySelector('#dpad .right').classList.contains('held') &&
        document.getElementById('key-b').classList.contains('held'));
      check('the pad and B are held at once', bothHeld);
      // This chromium lifts the fingers a touchEnd names, and all of them when it names none.
      await touches(client, 'touchEnd', [{ ...b, id: 2 }]); // B lifted, the pad still held
      await sleep(300);
      check('lifting B leaves the pad held', await phone.evaluate(() =>
        document.querySelector('#dpad .right').classList.contains('held') &&
        !document.getElementById('key-b').classList.contains('held')));
      await touches(client, 'touchEnd', []);
      await shoot(phone, 'phone.png');

      // Start opens the pause menu; a tap down on the pad moves its arrow to "Quit to Title",
      // and B chooses it: the title again.
      const lines = () => differingPixels(phone, golden('pause.png'), PANEL_LINES);
      await tapOn(phone, client, '#key-start');
      if (await waitUntil(phone, 'Start on the screen opens the pause menu', lines, pauseShown, STEP_LIMIT_MS) !== null) {
        await shoot(phone, 'phone-pause.png');
        const down = await centreOf(phone, '#dpad', 0, 0.35);
        await touches(client, 'touchStart', [{ ...down, id: 1 }]);
        await sleep(150);
        await touches(client, 'touchEnd', []);
        await waitUntil(phone, 'down on the pad moves the arrow to "Quit to Title"',
          () => differingPixels(phone, golden('pause.png'), PANEL_ARROW), (n) => n >= 0 && n <= ARROW_BOUND, STEP_LIMIT_MS);
        await tapOn(phone, client, '#key-b');
        await waitUntil(phone, 'B on "Quit to Title" shows the title', () => differingPixels(phone, golden('title.png')),
          titleShown, STEP_LIMIT_MS);
      }
    }
  }
  await phone.close();

  // A phone lying on its side, in a browser that refuses the page any storage (as a private
  // window may): the controls on both sides of the picture; the game runs and the page says once
  // that scores will not be kept.
  const refusing = await openPage(1234576, {
    viewport: { width: 844, height: 390, deviceScaleFactor: 2, isMobile: true, hasTouch: true, isLandscape: true },
    userAgent: 'Mozilla/5.0 (Linux; Android 13; Pixel 7) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Mobile Safari/537.36',
  });
  await refusing.evaluateOnNewDocument(() => {
    IDBFactory.prototype.open = () => {
      throw new DOMException('The operation is insecure.', 'SecurityError');
    };
  });
  await refusing.goto(address, { waitUntil: 'load' });
  await waitUntil(refusing, 'without storage the game still shows its title',
    () => differingPixels(refusing, golden('title.png')), titleShown, LOAD_LIMIT_MS);
  const sides = await refusing.evaluate(() => {
    const box = (id) => document.getElementById(id).getBoundingClientRect().toJSON();
    return { canvas: box('canvas'), dpad: box('dpad'), b: box('key-b'), start: box('key-start'),
             fullscreen: box('fullscreen'), notice: document.getElementById('notice').textContent };
  });
  check('lying on its side, the pad is left of the picture and the buttons right of it',
    sides.dpad.right <= sides.canvas.left && sides.b.left >= sides.canvas.right &&
    sides.start.left >= sides.canvas.right, JSON.stringify(sides));
  check('the fullscreen button is beside the picture too',
    sides.fullscreen.left >= sides.canvas.right || sides.fullscreen.top >= sides.canvas.bottom, JSON.stringify(sides.fullscreen));
  check('the page says that scores will not be kept', /will not be kept/.test(sides.notice), sides.notice);
  await shoot(refusing, 'phone-landscape.png');
  const refusingClient = await refusing.target().createCDPSession();
  await tapOn(refusing, refusingClient, '#key-x');
  check('the first touch clears the words off the picture',
    await refusing.$eval('#notice', (e) => e.textContent === ''));
  await refusing.close();

  // A second tab of the game says so and waits; it starts once the first is closed.
  const firstTab = await openPage(1234576);
  await firstTab.goto(address, { waitUntil: 'load' });
  await waitUntil(firstTab, 'a first tab shows its title', () => differingPixels(firstTab, golden('title.png')),
    titleShown, LOAD_LIMIT_MS);
  const secondTab = await openPage(1234576);
  await secondTab.goto(address, { waitUntil: 'load' });
  await waitUntil(secondTab, 'a second tab says the game is open in another tab',
    () => secondTab.$eval('#notice', (e) => e.textContent), (text) => /open in another tab/.test(text), STEP_LIMIT_MS);
  check('the second tab does not start meanwhile', await secondTab.evaluate(() => !Module.calledRun));
  await firstTab.close();
  await waitUntil(secondTab, 'once the first tab is closed, the second starts',
    () => differingPixels(secondTab, golden('title.png')), titleShown, LOAD_LIMIT_MS);
  check('and its words are gone', await secondTab.$eval('#notice', (e) => e.textContent === ''));
  await secondTab.close();

  // What the player keeps: a game to its name entry, the table stored, and still there after a
  // reload of the page.
  const keeper = await openPage(1234567);
  await keeper.goto(address, { waitUntil: 'load' });
  const shipped = await waitUntil(keeper, 'the player\'s table is there from the start', () => playerTable(keeper),
    (t) => t !== null, LOAD_LIMIT_MS);
  const keeperTitle = await waitUntil(keeper, 'the title, for a game to the table',
    () => differingPixels(keeper, golden('title.png')), titleShown, STEP_LIMIT_MS);
  if (shipped !== null && keeperTitle !== null) {
    await press(keeper, 'Enter'); // "Start"
    await waitUntil(keeper, 'the choice of creature', () => differingPixels(keeper, golden('selection.png')),
      (n) => n >= 0 && n <= TEXT_BOUND, STEP_LIMIT_MS);
    await press(keeper, 'Enter'); // "Strength"; the game then ends by itself
    const entry = await waitUntil(keeper, 'the game reaches its name entry',
      () => colourShare(keeper, { x: 70, y: 180, w: 150, h: 25 }, [255, 128, 0], 60), (share) => share >= 0.1,
      LOAD_LIMIT_MS);
    if (entry !== null) {
      await shoot(keeper, 'name-entry.png');
      for (let i = 0; i < 4; i += 1) await press(keeper, 'Enter'); // the name "AAA" and done
      const saved = await waitUntil(keeper, 'the score goes into the player\'s table', () => playerTable(keeper),
        (t) => t !== null && !sameBytes(t, shipped), STEP_LIMIT_MS);
      if (saved !== null) {
        await waitUntil(keeper, 'the table is kept in IndexedDB', () => keptTable(keeper), (t) => sameBytes(t, saved),
          STEP_LIMIT_MS);
        const recorded = await replays(keeper);
        check('the game\'s replay is saved', recorded.length === 1, `${recorded.length} replays`);
        // docs/replay-format.md: the magic HXRP, then the version, the rules' fingerprint and the
        // character (3: Strength); frames played at byte 15.
        const r = recorded[0] || [];
        check('the replay is one of Strength, with frames',
          String.fromCharCode(...r.slice(0, 4)) === 'HXRP' && r[10] === 3 && (r[15] | (r[16] << 8)) > 0);
        await keeper.reload({ waitUntil: 'load' });
        await waitUntil(keeper, 'after a reload the game reads the table with the score', () => playerTable(keeper),
          (t) => t !== null, LOAD_LIMIT_MS);
        check('the reloaded table is the one saved', sameBytes(await playerTable(keeper), saved));
        const reloaded = await replays(keeper);
        check('the replay is kept too', reloaded.length === 1 && recorded.length === 1 && sameBytes(reloaded[0], recorded[0]));
      }
    }
  }
  await keeper.close();
} finally {
  await browser.close();
  server.close();
}
check('no error on the page', problems.length === 0, problems.join('; '));
console.log(`${passes} passed, ${failures} failed`);
process.exit(failures === 0 ? 0 : 1);
