// What a player expects of the page around the game: the picture whole and clear of the buttons
// at any window size (shrunk below 320 x 240 rather than cropped); Alt+Enter for fullscreen,
// which the game does not take for Enter; a sound button that silences the game and the volume
// shown while it changes; every kept replay offered for download; the browser asked to keep the
// player's files; the canvas and the touch controls named for screen readers; pinch zoom left to
// the browser outside the game; a finger taken away by the browser (touchcancel) without an error.
//   node player-test.mjs PAGE_DIR [SHOTS_DIR]
import {
  LOAD_LIMIT_MS, STEP_LIMIT_MS, check, differingPixels, finish, golden, press, shoot, sleep, startSession,
  titleShown, touches, centreOf, waitUntil,
} from './lib.mjs';

const { address, problems, openPage, close } = await startSession();
const PHONE = {
  viewport: { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true },
  userAgent: 'Mozilla/5.0 (Linux; Android 13; Pixel 7) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Mobile Safari/537.36',
};
const overlap = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;

// How loud the game's sound is: the largest sample of the blocks SDL2 hands the browser in the
// last half second, read where its script processor fills them.
function listenToSound() {
  window.helixirLoudness = [];
  const make = AudioContext.prototype.createScriptProcessor;
  AudioContext.prototype.createScriptProcessor = function (...args) {
    const node = make.apply(this, args);
    let handler = null;
    Object.defineProperty(node, 'onaudioprocess', {
      configurable: true,
      get: () => handler,
      set: (f) => {
        handler = f;
        node.addEventListener('audioprocess', (e) => {
          let most = 0;
          for (let c = 0; c < e.outputBuffer.numberOfChannels; c += 1) {
            for (const v of e.outputBuffer.getChannelData(c)) most = Math.max(most, Math.abs(v));
          }
          window.helixirLoudness.push([performance.now(), most]);
        });
      },
    });
    node.addEventListener('audioprocess', (e) => { if (handler) handler.call(node, e); });
    return node;
  };
}
const loudness = (page) => page.evaluate(() => {
  const now = performance.now();
  const recent = window.helixirLoudness.filter(([t]) => now - t < 500);
  return recent.length ? Math.max(...recent.map(([, v]) => v)) : -1;
});

try {
  // The picture at window sizes: whole, inside the window, clear of the buttons at the top.
  const sizes = [
    { width: 300, height: 200, scale: null }, // smaller than the game: shrunk to fit
    { width: 640, height: 480, scale: 1 },
    { width: 1024, height: 768, scale: 3 },
    { width: 1280, height: 720, scale: 3 }, // the buttons beside the picture
  ];
  const desk = await openPage(1234576);
  await desk.evaluateOnNewDocument(listenToSound);
  await desk.evaluateOnNewDocument(() => {
    window.helixirAskedToKeep = 0;
    const persist = StorageManager.prototype.persist;
    StorageManager.prototype.persist = function () {
      window.helixirAskedToKeep += 1;
      return persist.call(this);
    };
  });
  await desk.goto(address, { waitUntil: 'load' });
  await waitUntil(desk, 'the title', () => differingPixels(desk, golden('title.png')), titleShown, LOAD_LIMIT_MS);
  for (const { width, height, scale } of sizes) {
    await desk.setViewport({ width, height });
    await sleep(300);
    const boxes = await desk.evaluate(() => {
      const box = (id) => document.getElementById(id).getBoundingClientRect().toJSON();
      return { canvas: box('canvas'), replays: box('replays-button'), mute: box('mute'), fullscreen: box('fullscreen') };
    });
    const c = boxes.canvas;
    const at = `at ${width} x ${height}`;
    check(`${at} the picture is whole, inside the window`, c.left >= 0 && c.top >= 0 && c.right <= width + 0.5 &&
      c.bottom <= height + 0.5 && Math.abs(c.width * 3 - c.height * 4) < 1, JSON.stringify(c));
    if (scale !== null) check(`${at} at scale ${scale}`, Math.abs(c.width - 320 * scale) < 0.5, `${c.width} wide`);
    else check(`${at} shrunk below scale 1`, c.width < 320 && c.width > 200, `${c.width} wide`);
    check(`${at} the Replays, Sound and Fullscreen buttons are off the picture`,
      ['replays', 'mute', 'fullscreen'].every((k) => !overlap(boxes[k], c)), JSON.stringify(boxes));
    await shoot(desk, `window-${width}x${height}.png`);
  }
  await desk.setViewport({ width: 1024, height: 768 });

  // Alt+Enter: fullscreen, and the title stays (the game did not take it for Enter).
  await desk.keyboard.down('Alt');
  await press(desk, 'Enter');
  await desk.keyboard.up('Alt');
  await waitUntil(desk, 'Alt+Enter makes the page fullscreen', () => desk.evaluate(() => document.fullscreenElement !== null),
    (on) => on, STEP_LIMIT_MS);
  await sleep(500);
  check('and the game does not take it for Enter', titleShown(await differingPixels(desk, golden('title.png'))));
  await desk.keyboard.down('Alt');
  await press(desk, 'Enter');
  await desk.keyboard.up('Alt');
  await waitUntil(desk, 'Alt+Enter again leaves fullscreen', () => desk.evaluate(() => document.fullscreenElement === null),
    (off) => off, STEP_LIMIT_MS);

  // The sound button says what it does (whether the game's blocks are silenced is not heard in
  // this headless browser, which gives the page no sound output).
  await desk.click('#mute');
  check('the sound button turns the sound off, and says so',
    await desk.$eval('#mute', (e) => e.getAttribute('aria-pressed') === 'true' && /off/.test(e.textContent)));
  await desk.click('#mute');
  const volumeWords = () => desk.evaluate(() => {
    const box = document.getElementById('volume');
    return box.hidden ? null : document.getElementById('volume-words').textContent;
  });
  await waitUntil(desk, 'no volume shown while nothing changes it', volumeWords, (w) => w === null, STEP_LIMIT_MS);
  await desk.keyboard.down('Minus');
  await sleep(400);
  const lower = await volumeWords();
  await desk.keyboard.up('Minus');
  await desk.keyboard.down('Equal');
  await sleep(200);
  const higher = await volumeWords();
  await desk.keyboard.up('Equal');
  const percent = (words) => Number(/Volume (\d+) %/.exec(words || '')?.[1] ?? NaN);
  check('the volume is shown while the volume keys change it', percent(lower) >= 0 && percent(higher) > percent(lower),
    `${lower} / ${higher}`);
  await shoot(desk, 'volume.png');
  await waitUntil(desk, 'and then goes', volumeWords, (w) => w === null, STEP_LIMIT_MS);

  // The browser is asked to keep the player's files once a game is started.
  check('nothing asked before a game', await desk.evaluate(() => window.helixirAskedToKeep) === 0);
  await press(desk, 'Enter');
  await waitUntil(desk, 'the choice of creature', () => differingPixels(desk, golden('selection.png')), titleShown, STEP_LIMIT_MS);
  await press(desk, 'Enter');
  await waitUntil(desk, 'a game asks the browser to keep the player\'s files (navigator.storage.persist)',
    () => desk.evaluate(() => window.helixirAskedToKeep), (n) => n === 1, STEP_LIMIT_MS);

  // Every kept replay can be downloaded: fifteen in the folder, fifteen in the panel.
  const names = await desk.evaluate(() => {
    const folder = '/home/web_user/.local/share/helixir/replays';
    Module.FS.mkdirTree(folder);
    const made = [];
    for (let i = 0; i < 15; i += 1) {
      const name = `202612${String(10 + i).padStart(2, '0')}-120000-00${String(100 + i)}.hxr`;
      Module.FS.writeFile(`${folder}/${name}`, new Uint8Array([72, 88, 82, 80, i]));
      made.push(name);
    }
    return made;
  });
  await desk.click('#replays-button');
  const listed = await desk.$$eval('#replay-list a', (links) => links.map((a) => a.download));
  check('every kept replay is offered for download, newest first',
    listed.length === names.length && listed.join() === [...names].reverse().join(), JSON.stringify(listed));
  await shoot(desk, 'replays-all.png');
  await desk.click('#replays-close');
  await desk.close();

  // On a phone: named controls, pinch zoom left alone outside the game, touchcancel quiet.
  const phone = await openPage(1234576, PHONE);
  const client = await phone.target().createCDPSession();
  await phone.goto(address, { waitUntil: 'load' });
  await waitUntil(phone, 'the title on a phone', () => differingPixels(phone, golden('title.png')), titleShown, LOAD_LIMIT_MS);
  const tree = await phone.accessibility.snapshot({ interestingOnly: false });
  const named = [];
  (function walk(node) {
    if (!node) return;
    named.push({ role: node.role, name: node.name || '' });
    for (const child of node.children || []) walk(child);
  })(tree);
  const buttons = new Set(named.filter((n) => n.role === 'button').map((n) => n.name));
  const wanted = ['Up', 'Down', 'Left', 'Right', 'B', 'X', 'Start', 'Select', 'Volume up', 'Volume down'];
  check('the touch controls are buttons with names', wanted.every((n) => buttons.has(n)),
    `missing: ${wanted.filter((n) => !buttons.has(n))}`);
  const zoom = await phone.evaluate(() => ({
    viewport: document.querySelector('meta[name="viewport"]').content,
    body: getComputedStyle(document.body).touchAction,
    canvas: getComputedStyle(document.getElementById('canvas')).touchAction,
  }));
  check('pinch zoom is not forbidden outside the game', !/user-scalable\s*=\s*(no|0)|maximum-scale\s*=\s*1(\.0)?\b/.test(zoom.viewport) &&
    zoom.body !== 'none', JSON.stringify(zoom));
  check('while the picture keeps its fingers', zoom.canvas === 'none', JSON.stringify(zoom));

  // A finger the browser takes back (a call, a gesture of its own): the key is let go, quietly.
  const before = problems.length;
  const b = await centreOf(phone, '#key-b');
  await touches(client, 'touchStart', [{ ...b, id: 1 }]);
  await sleep(200);
  check('B held', await phone.$eval('#key-b', (e) => e.classList.contains('held')));
  await touches(client, 'touchCancel', []);
  await sleep(300);
  check('a touchcancel lets B go', await phone.$eval('#key-b', (e) => !e.classList.contains('held')));
  const pad = await centreOf(phone, '#dpad', 0.35, 0);
  await touches(client, 'touchStart', [{ ...pad, id: 2 }]);
  await sleep(200);
  await touches(client, 'touchCancel', []);
  await sleep(300);
  check('and the pad', await phone.$eval('#dpad .right', (e) => !e.classList.contains('held')));
  check('with no error on the console', problems.length === before, problems.slice(before).join('; '));
  await phone.close();
} finally {
  await close();
}
finish(problems);
