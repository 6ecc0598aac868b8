// The page's on-screen controls press the game's own buttons, not the desktop's keys: a player who
// gave B, Start and Down keys of their own (in the settings file the page keeps) still plays with
// the fingers. On a phone (touch emulated), with those settings stored and the page reloaded: the
// keyboard's Return no longer opens the choice of creature, the on-screen B does, and starts a
// game; the on-screen Start pauses it, Down on the pad moves the menu's arrow, B goes to the title.
//   node buttons-test.mjs PAGE_DIR [SHOTS_DIR]
import {
  ARROW_BOUND, LOAD_LIMIT_MS, PANEL_ARROW, PANEL_LINES, STEP_LIMIT_MS, TEXT_BOUND, centreOf, check, differingPixels,
  finish, golden, pauseShown, press, shoot, sleep, startSession, tapOn, titleShown, touches, waitUntil,
} from './lib.mjs';

const SETTINGS = '# the player\'s own keys for the buttons the page\'s controls press\n' +
  'key_b = k\nkey_start = p\nkey_down = i\n';

const { address, problems, openPage, close } = await startSession();

try {
  const phone = await openPage(1234576, {
    viewport: { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true },
    userAgent: 'Mozilla/5.0 (Linux; Android 13; Pixel 7) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Mobile Safari/537.36',
  });
  const client = await phone.target().createCDPSession();
  await phone.goto(address, { waitUntil: 'load' });
  await waitUntil(phone, 'the title on a phone', () => differingPixels(phone, golden('title.png')), titleShown,
    LOAD_LIMIT_MS);

  // The settings file where the game looks for it, stored as the page stores the player's files.
  const stored = await phone.evaluate((text) => new Promise((resolve) => {
    const FS = Module.FS;
    FS.mkdirTree('/home/web_user/.config/helixir');
    FS.writeFile('/home/web_user/.config/helixir/settings.ini', text);
    Module.helixirKeep('/home/web_user/.config/helixir/settings.ini', (refusal) => resolve(refusal ? String(refusal) : ''));
  }), SETTINGS);
  check('the settings are stored', stored === '', stored);
  await phone.reload({ waitUntil: 'load' });
  const title = () => differingPixels(phone, golden('title.png'));
  if (await waitUntil(phone, 'after a reload, the title again', title, titleShown, LOAD_LIMIT_MS) !== null) {
    // The settings are read: Return is no longer B's.
    await press(phone, 'Enter');
    await sleep(1500);
    check('the keyboard\'s Return, no longer B\'s, leaves the title as it is', titleShown(await title()));

    const selection = () => differingPixels(phone, golden('selection.png'));
    await tapOn(phone, client, '#key-b');
    await waitUntil(phone, 'the on-screen B opens the choice of creature', selection, (n) => n >= 0 && n <= TEXT_BOUND,
      STEP_LIMIT_MS);
    await tapOn(phone, client, '#key-b');
    const inGame = await waitUntil(phone, 'the on-screen B starts a game', selection, (n) => n > 320 * 240 / 4,
      STEP_LIMIT_MS);
    if (inGame !== null) {
      const lines = () => differingPixels(phone, golden('pause.png'), PANEL_LINES);
      await tapOn(phone, client, '#key-start');
      if (await waitUntil(phone, 'the on-screen Start opens the pause menu', lines, pauseShown, STEP_LIMIT_MS) !== null) {
        await shoot(phone, 'buttons-pause.png');
        const down = await centreOf(phone, '#dpad', 0, 0.35);
        await touches(client, 'touchStart', [{ ...down, id: 1 }]);
        await sleep(150);
        await touches(client, 'touchEnd', []);
        await waitUntil(phone, 'down on the pad moves the arrow to "Quit to Title"',
          () => differingPixels(phone, golden('pause.png'), PANEL_ARROW), (n) => n >= 0 && n <= ARROW_BOUND,
          STEP_LIMIT_MS);
        await tapOn(phone, client, '#key-b');
        await waitUntil(phone, 'the on-screen B on "Quit to Title" shows the title', title, titleShown, STEP_LIMIT_MS);
      }
    }
  }
  await phone.close();
} finally {
  await close();
}
finish(problems);
