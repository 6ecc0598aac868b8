// Replays between the page and the desktop: a game played in the page to its end is taken out
// through the page's replays panel and proven by the desktop's `helixir --verify`; a game played
// by the desktop's own binary (in a window under Xvfb) is opened in the page, verified there (the
// verdict on the page, the same score) and watched to its end. The panel opened during a game
// pauses it, and a damaged file is refused with the desktop's words.
//   HELIXIR_DESKTOP=build-tests/helixir node replay-test.mjs PAGE_DIR [SHOTS_DIR]
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {
  LOAD_LIMIT_MS, PANEL_LINES, STEP_LIMIT_MS, TEXT_BOUND, check, colourShare, differingPixels, finish, golden,
  pauseShown, press, sameBytes, shoot, sleep, startSession, titleShown, waitUntil,
} from './lib.mjs';

const here = path.dirname(new URL(import.meta.url).pathname);
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'helixir-replay-test.'));
const desktop = process.env.HELIXIR_DESKTOP ? path.resolve(process.env.HELIXIR_DESKTOP) : '';
const haveDesktop = desktop !== '' && fs.existsSync(desktop);
check('a desktop build of the game to exchange replays with (run.sh --desktop PATH)', haveDesktop,
  desktop ? `${desktop} is not there` : 'HELIXIR_DESKTOP is not set');

// docs/replay-format.md: the score at game over at byte 11.
const scoreIn = (bytes) => (bytes[11] | (bytes[12] << 8) | (bytes[13] << 16) | (bytes[14] << 24)) >>> 0;
const REPLAY_NAME = /^[0-9]{8}-[0-9]{6}-([0-9]{5,})(-[0-9]+)?\.hxr$/;

// The desktop's binary plays a game in its own window under Xvfb (tests/web/desktop-game.sh, some
// 40 s), beside the page's first steps; resolves to its status and what it said.
function desktopGame(file) {
  return new Promise((resolve) => {
    const child = spawn(path.join(here, 'desktop-game.sh'), [desktop, file], { stdio: ['ignore', 'pipe', 'pipe'] });
    let said = '';
    child.stdout.on('data', (chunk) => { said += chunk; });
    child.stderr.on('data', (chunk) => { said += chunk; });
    const limit = setTimeout(() => child.kill('SIGTERM'), 300000);
    child.on('close', (status) => {
      clearTimeout(limit);
      resolve({ status, said });
    });
  });
}

function desktopVerify(file) {
  const run = spawnSync(desktop, ['--verify', file], {
    encoding: 'utf8', timeout: STEP_LIMIT_MS,
    env: { ...process.env, SDL_VIDEODRIVER: 'dummy', SDL_AUDIODRIVER: 'dummy' },
  });
  return { status: run.status, out: run.stdout || '', err: run.stderr || '' };
}

// What a page's program has printed to its console, by kind.
function listen(page) {
  const said = [];
  page.on('console', (message) => said.push({ type: message.type(), text: message.text() }));
  return said;
}

// The game's own replays in the page: names, newest last, and bytes.
async function keptReplays(page) {
  return page.evaluate(() => {
    const folder = '/home/web_user/.local/share/helixir/replays';
    try {
      return Module.FS.readdir(folder).filter((n) => n.endsWith('.hxr')).sort()
        .map((name) => ({ name, bytes: Array.from(Module.FS.readFile(`${folder}/${name}`)) }));
    } catch (e) {
      return [];
    }
  });
}

// Chooses a file in the panel and presses Watch or Verify: the page starts again with it.
async function openInPage(page, file, button) {
  await page.click('#replays-button');
  const input = await page.$('#replay-file');
  await input.uploadFile(file);
  await page.waitForFunction((id) => !document.getElementById(id).disabled, { timeout: STEP_LIMIT_MS }, button);
  await Promise.all([page.waitForNavigation({ waitUntil: 'load', timeout: LOAD_LIMIT_MS }), page.click(`#${button}`)]);
}
// The verdict's Play: the page starts anew (a reload, waited for from before the click, which it
// may otherwise outrun).
async function playAgain(page) {
  await Promise.all([page.waitForNavigation({ waitUntil: 'load', timeout: LOAD_LIMIT_MS }), page.click('#verdict-play')]);
}
async function verdictOf(page) {
  return page.evaluate(() => {
    const v = document.getElementById('verdict');
    return v && v.dataset.status !== undefined
      ? { status: v.dataset.status, what: document.getElementById('verdict-what').textContent,
          text: document.getElementById('verdict-text').textContent, shown: !v.hidden }
      : null;
  }).catch(() => null);
}

const desktopFile = path.join(scratch, 'desktop.hxr');
const desktopPlayed = haveDesktop ? desktopGame(desktopFile) : null;
const { address, problems, openPage, close } = await startSession();
const gameShown = (page) => colourShare(page, { x: 5, y: 5, w: 100, h: 16 }, [255, 128, 0], 40); // the score line

const PHONE_AGENT = 'Mozilla/5.0 (Linux; Android 13; Pixel 7) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Mobile Safari/537.36';
const overlap = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;

try {
  // On a phone, upright and lying, the Replays button is on neither the picture nor the controls.
  for (const [how, viewport] of [
    ['upright', { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true }],
    ['lying', { width: 844, height: 390, deviceScaleFactor: 2, isMobile: true, hasTouch: true, isLandscape: true }],
  ]) {
    const phone = await openPage(1234576, { viewport, userAgent: PHONE_AGENT });
    await phone.goto(address, { waitUntil: 'load' });
    const boxes = await phone.evaluate(() => Object.fromEntries(
      ['replays-button', 'fullscreen', 'canvas', 'dpad', 'key-b', 'key-x', 'key-start', 'key-select', 'key-volume-up',
        'key-volume-down'].map((id) => [id, document.getElementById(id).getBoundingClientRect().toJSON()])));
    const button = boxes['replays-button'];
    const inTheWay = Object.keys(boxes).filter((id) => id !== 'replays-button' && overlap(button, boxes[id]));
    check(`on a phone ${how}, the Replays button is clear of the picture and the controls`,
      inTheWay.length === 0 && button.width > 0 && button.bottom <= viewport.height && button.right <= viewport.width,
      `${JSON.stringify(button)} on ${inTheWay.join(', ')}`);
    await shoot(phone, `replays-phone-${how}.png`);
    await phone.close();
  }

  // The panel opened during a game pauses it, like a window taking the focus.
  const pausing = await openPage(1234576);
  await pausing.goto(address, { waitUntil: 'load' });
  if (await waitUntil(pausing, 'the title', () => differingPixels(pausing, golden('title.png')), titleShown, LOAD_LIMIT_MS) !== null) {
    await press(pausing, 'Enter');
    await waitUntil(pausing, 'the choice of creature', () => differingPixels(pausing, golden('selection.png')),
      (n) => n >= 0 && n <= TEXT_BOUND, STEP_LIMIT_MS);
    await press(pausing, 'Enter');
    await waitUntil(pausing, 'a game', () => gameShown(pausing), (share) => share >= 0.1, STEP_LIMIT_MS);
    await pausing.click('#replays-button');
    check('the panel opens', await pausing.$eval('#replays', (e) => !e.hidden));
    await waitUntil(pausing, 'the game pauses while the panel is open',
      () => differingPixels(pausing, golden('pause.png'), PANEL_LINES), pauseShown, STEP_LIMIT_MS);
    check('with no replay yet, the panel says so', await pausing.$eval('#replay-none', (e) => !e.hidden));
    await shoot(pausing, 'replays-panel.png');
    await pausing.keyboard.press('Escape'); // closes the panel, and does not reach the game
    check('Escape closes the panel', await pausing.$eval('#replays', (e) => e.hidden));
    await sleep(500);
    check('and the game stays paused', pauseShown(await differingPixels(pausing, golden('pause.png'), PANEL_LINES)));
  }
  await pausing.close();

  // A game played in the page to its end, its replay taken out through the panel's link and
  // proven on the desktop.
  const player = await openPage(1234567);
  await player.goto(address, { waitUntil: 'load' });
  let taken = null;
  if (await waitUntil(player, 'the title, for a game to its end', () => differingPixels(player, golden('title.png')),
    titleShown, LOAD_LIMIT_MS) !== null) {
    await press(player, 'Enter'); // "Start"
    await waitUntil(player, 'the choice of creature', () => differingPixels(player, golden('selection.png')),
      (n) => n >= 0 && n <= TEXT_BOUND, STEP_LIMIT_MS);
    await press(player, 'Enter'); // "Strength"; the game then ends by itself
    const entry = await waitUntil(player, 'the game reaches its name entry',
      () => colourShare(player, { x: 70, y: 180, w: 150, h: 25 }, [255, 128, 0], 60), (share) => share >= 0.1, LOAD_LIMIT_MS);
    if (entry !== null) {
      for (let i = 0; i < 4; i += 1) await press(player, 'Enter'); // "AAA"
      const kept = await waitUntil(player, 'the game keeps its replay', () => keptReplays(player), (r) => r.length === 1,
        STEP_LIMIT_MS);
      await player.click('#replays-button');
      const offered = await player.evaluate(async () => Promise.all(
        Array.from(document.querySelectorAll('#replay-list a')).map(async (a) => ({
          name: a.download, text: a.textContent,
          bytes: Array.from(new Uint8Array(await (await fetch(a.href)).arrayBuffer())),
        }))));
      await shoot(player, 'replays-offered.png');
      check('the panel offers the replay for download under the game\'s own name',
        kept !== null && offered.length === 1 && offered[0].name === kept[0].name && offered[0].text === kept[0].name,
        JSON.stringify(offered.map((o) => o.name)));
      check('the download holds the replay\'s bytes', kept !== null && offered.length === 1 &&
        sameBytes(offered[0].bytes, kept[0].bytes));
      if (kept !== null && offered.length === 1) taken = offered[0];
    }
  }
  await player.close();
  if (taken && haveDesktop) {
    const file = path.join(scratch, taken.name);
    fs.writeFileSync(file, Buffer.from(taken.bytes));
    const score = scoreIn(taken.bytes);
    const shown = Number(REPLAY_NAME.exec(taken.name)[1]);
    check('the game scored, and its replay\'s name shows the score', score > 0 && shown === score, `${score}, ${taken.name}`);
    const proven = desktopVerify(file);
    check('the desktop\'s --verify proves the page\'s replay (status 0, the same score)', proven.status === 0 &&
      proven.out.includes(`Score: ${score}\n`) && proven.out.includes(`Verified: the recorded score ${score} is`),
      `status ${proven.status}: ${proven.out}${proven.err}`);
  } else {
    check('a replay from the page for the desktop to verify', false, taken ? 'no desktop build' : 'none taken');
  }

  // A game played by the desktop's binary, in the page.
  let made = null;
  if (haveDesktop) {
    const file = desktopFile;
    const run = await desktopPlayed;
    check('the desktop plays a game and keeps its replay', run.status === 0 && fs.existsSync(file), run.said);
    if (run.status === 0 && fs.existsSync(file)) {
      const bytes = Array.from(fs.readFileSync(file));
      const proven = desktopVerify(file);
      check('the desktop verifies its own replay', proven.status === 0, `${proven.out}${proven.err}`);
      made = { file, bytes, score: scoreIn(bytes), frames: bytes[15] | (bytes[16] << 8) | (bytes[17] << 16) };
    }
  }
  if (made !== null) {
    const page = await openPage(1234576);
    const said = listen(page);
    await page.goto(address, { waitUntil: 'load' });
    await waitUntil(page, 'the page\'s game starts', () => page.evaluate(() => Module.calledRun === true), (v) => v,
      LOAD_LIMIT_MS);

    // Verified in the page: the verdict and the desktop's score on the page.
    await openInPage(page, made.file, 'replay-verify');
    const verdict = await waitUntil(page, 'the page verifies the desktop\'s replay', () => verdictOf(page),
      (v) => v !== null, LOAD_LIMIT_MS);
    await shoot(page, 'replay-verified.png');
    check('verified, with the desktop\'s score and frames, on the page', verdict !== null && verdict.shown &&
      verdict.status === '0' && /verified$/.test(verdict.what) && !/not verified/.test(verdict.what) &&
      verdict.text.includes(`Score: ${made.score}\n`) && verdict.text.includes(`Frames: ${made.frames}\n`) &&
      verdict.text.includes(`Verified: the recorded score ${made.score} is the score the game reaches.`),
      JSON.stringify(verdict));
    check('the chosen file is not kept for the next start',
      await page.evaluate(() => sessionStorage.getItem('helixir-replay') === null));

    // A damaged copy (another score written in) is refused, as on the desktop.
    const damaged = Buffer.from(made.bytes);
    damaged[11] ^= 1;
    const damagedFile = path.join(scratch, 'damaged.hxr');
    fs.writeFileSync(damagedFile, damaged);
    const desktopSays = desktopVerify(damagedFile);
    await playAgain(page);
    await openInPage(page, damagedFile, 'replay-verify');
    const refused = await waitUntil(page, 'the page answers about a damaged replay', () => verdictOf(page),
      (v) => v !== null, LOAD_LIMIT_MS);
    check('a damaged replay is not verified, with the desktop\'s status and reason', refused !== null &&
      desktopSays.status !== 0 && refused.status === String(desktopSays.status) &&
      refused.text.includes(desktopSays.err.replace(/^Cannot verify [^:]*: /, '').trim()) && !/: verified$/.test(refused.what),
      `${JSON.stringify(refused)} / desktop: ${desktopSays.status} ${desktopSays.err}`);

    // Watched in the page: without a key pressed the recorded game plays (never the title first),
    // to its end, after which B goes back to the title.
    await playAgain(page);
    said.length = 0;
    await openInPage(page, made.file, 'replay-watch');
    const watching = await waitUntil(page, 'the desktop\'s game plays in the page', () => gameShown(page),
      (share) => share >= 0.1, LOAD_LIMIT_MS);
    if (watching !== null) {
      await shoot(page, 'replay-watched.png');
      // The recording ends in the table of scores (its heading white), where the viewer's B leaves
      // it; the title then follows by itself. B is pressed only while the table shows, as B on
      // the title would start a game.
      const tableShare = () => colourShare(page, { x: 120, y: 5, w: 90, h: 14 }, [255, 255, 255], 30);
      const table = await waitUntil(page, 'the watched game ends in the table of scores', tableShare,
        (share) => share >= 0.1, LOAD_LIMIT_MS);
      if (table !== null) {
        await waitUntil(page, 'B leaves the table', async () => {
          const share = await tableShare();
          if (share >= 0.1) await press(page, 'Enter');
          return share;
        }, (share) => share < 0.1, STEP_LIMIT_MS);
        await waitUntil(page, 'then the title', () => differingPixels(page, golden('title.png')), titleShown,
          LOAD_LIMIT_MS);
      }
      check('the recording held to the game\'s end', said.every((m) => !/ends before/.test(m.text)),
        said.map((m) => m.text).join(' | '));
    }
    await page.close();
  }
} finally {
  await close();
  fs.rmSync(scratch, { recursive: true, force: true });
}
finish(problems);
