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
import {
  ARROW_BOUND, LOAD_LIMIT_MS, PANEL_ARROW, PANEL_LINES, STEP_LIMIT_MS, TEXT_BOUND, canvasState, centreOf, check,
  colourShare, differingPixels, finish, golden, keptTable, pauseShown, playerTable, press, replays, sameBytes,
  shoot, sleep, startSession, tapOn, titleShown, touches, waitUntil,
} from './lib.mjs';

const { address, problems, openPage, close } = await startSession();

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
  await close();
}
finish(problems);
