// A gamepad through the browser: a stand-in for a pad of the standard mapping (the browser's
// navigator.getGamepads and its 'gamepadconnected' event) steers the page's game. A pad there
// when the page loads, and one that arrives later, as browsers show a pad to the page only once
// one of its buttons is pressed: A confirms, the D-pad moves the menu's arrow, Start pauses.
//   node gamepad-test.mjs PAGE_DIR [SHOTS_DIR]
import {
  ARROW_BOUND, LOAD_LIMIT_MS, PANEL_LINES, STEP_LIMIT_MS, TEXT_BOUND, check, colourShare, differingPixels, finish,
  golden, pauseShown, shoot, sleep, startSession, titleShown, waitUntil,
} from './lib.mjs';

// The standard mapping's buttons (W3C Gamepad): A, Start, and the D-pad's up and down.
const A = 0;
const START = 9;
const UP = 12;
const DOWN = 13;

// Installs the stand-in before the page's scripts run: window.standInPad.connect() plugs it in
// (and says so with 'gamepadconnected'), .button(i, down) presses and releases its buttons.
async function withPad(page, pluggedAtStart) {
  await page.evaluateOnNewDocument((plugged) => {
    const pad = {
      id: 'Stand-in pad (STANDARD GAMEPAD)', index: 0, connected: true, mapping: 'standard',
      axes: [0, 0, 0, 0], timestamp: 1,
      buttons: Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 })),
    };
    let there = plugged;
    Object.defineProperty(Navigator.prototype, 'getGamepads', {
      configurable: true,
      value: () => {
        window.standInPad.reads += 1;
        return [there ? pad : null, null, null, null];
      },
    });
    window.standInPad = {
      reads: 0, // how often the page asked for the pads: every frame once the game has a pad
      connect() {
        there = true;
        pad.timestamp += 1;
        const event = new Event('gamepadconnected');
        Object.defineProperty(event, 'gamepad', { value: pad });
        window.dispatchEvent(event);
      },
      button(i, down) {
        pad.buttons[i] = { pressed: down, touched: down, value: down ? 1 : 0 };
        pad.timestamp += 1;
      },
    };
  }, pluggedAtStart);
}
async function padPress(page, button) {
  await page.evaluate((b) => window.standInPad.button(b, true), button);
  await sleep(150); // held across a few of the game's frames
  await page.evaluate((b) => window.standInPad.button(b, false), button);
  await sleep(100);
}

// The choice of creature's arrow column, left of its lines: drawn where the desktop's golden
// screen has it (on "Strength"), it differs in no pixel.
const SELECTION_ARROW = { x: 0, y: 60, w: 50, h: 130 };
const selectionShown = (n) => n >= 0 && n <= TEXT_BOUND;

const { address, problems, openPage, close } = await startSession();
try {
  // A pad there from the start.
  const early = await openPage(1234576);
  await withPad(early, true);
  await early.goto(address, { waitUntil: 'load' });
  if (await waitUntil(early, 'the title, with a pad plugged in', () => differingPixels(early, golden('title.png')),
    titleShown, LOAD_LIMIT_MS) !== null) {
    await padPress(early, A);
    await waitUntil(early, 'the pad\'s A opens the choice of creature', () => differingPixels(early, golden('selection.png')),
      selectionShown, STEP_LIMIT_MS);
  }
  await early.close();

  // A pad that arrives once the game runs.
  const late = await openPage(1234576);
  await withPad(late, false);
  await late.goto(address, { waitUntil: 'load' });
  if (await waitUntil(late, 'the title, before any pad', () => differingPixels(late, golden('title.png')),
    titleShown, LOAD_LIMIT_MS) !== null) {
    const before = await late.evaluate(() => {
      window.standInPad.connect();
      return window.standInPad.reads;
    });
    await waitUntil(late, 'the game takes up a pad plugged in later', () => late.evaluate(() => window.standInPad.reads),
      (reads) => reads >= before + 5, STEP_LIMIT_MS);
    await padPress(late, A);
    const chosen = await waitUntil(late, 'a pad plugged in later: A opens the choice of creature',
      () => differingPixels(late, golden('selection.png')), selectionShown, STEP_LIMIT_MS);
    if (chosen !== null) {
      const arrow = () => differingPixels(late, golden('selection.png'), SELECTION_ARROW);
      check('the arrow starts on "Strength"', (await arrow()) <= ARROW_BOUND);
      await padPress(late, DOWN);
      await waitUntil(late, 'the D-pad\'s down moves the arrow', arrow, (n) => n > ARROW_BOUND, STEP_LIMIT_MS);
      await padPress(late, UP);
      await waitUntil(late, 'and its up moves it back to "Strength"', arrow, (n) => n >= 0 && n <= ARROW_BOUND,
        STEP_LIMIT_MS);
      await padPress(late, A);
      const playing = await waitUntil(late, 'A starts a game', () => colourShare(late, { x: 5, y: 5, w: 100, h: 16 },
        [255, 128, 0], 40), (share) => share >= 0.1, STEP_LIMIT_MS);
      if (playing !== null) {
        await padPress(late, START);
        await waitUntil(late, 'Start on the pad opens the pause menu',
          () => differingPixels(late, golden('pause.png'), PANEL_LINES), pauseShown, STEP_LIMIT_MS);
        await shoot(late, 'gamepad-pause.png');
      }
    }
  }
  await late.close();
} finally {
  await close();
}
finish(problems);
