// The page and the world table: served by helixir-server (--page), the page shows its World
// button, asks once before it sends anything, and with the player's yes sends a finished game with
// the name entered; the table proves it and the page says its place, the World panel lists it with
// its replay. With a no, nothing is sent. A game played on the real clock is marked live. A game
// the table cannot take waits in the outbox and is sent at the next start. A page served by
// anything else shows no World button.
//   node world-test.mjs PAGE_DIR [SHOTS_DIR]
// The service is build-tests/helixir-server (HELIXIR_SERVER names another); the player's table of
// zeros is made by build-tests/tools/credits/helixir_credits (HELIXIR_CREDITS).
import { execFileSync, spawn } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';
import {
  LOAD_LIMIT_MS, STEP_LIMIT_MS, TEXT_BOUND, browserPath, check, colourShare, differingPixels, finish, golden,
  installPictureReader, pageDir, press, serve, shoot, sleep, titleShown, waitUntil,
} from './lib.mjs';

const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), '..', '..');
const serverPath = process.env.HELIXIR_SERVER || path.join(root, 'build-tests', 'helixir-server');
const creditsPath = process.env.HELIXIR_CREDITS || path.join(root, 'build-tests', 'tools', 'credits', 'helixir_credits');
const problems = [];

// The service on a free port with a scratch database; its address once it says it listens.
async function startTable() {
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'helixir-world-page-'));
  const child = spawn(serverPath, ['--listen', '127.0.0.1:0', '--db', path.join(scratch, 'world.sqlite'),
    '--workers', '1', '--page', pageDir], { stdio: ['ignore', 'ignore', 'pipe'] });
  let said = '';
  const address = await new Promise((resolve, reject) => {
    child.stderr.on('data', (chunk) => {
      said += chunk;
      const found = /listening on 127\.0\.0\.1:([0-9]+),/.exec(said);
      if (found) resolve(`http://127.0.0.1:${found[1]}/`);
    });
    child.on('exit', (code) => reject(new Error(`helixir-server ended (${code}): ${said}`)));
  });
  const stop = () => {
    child.kill('SIGTERM');
    fs.rmSync(scratch, { recursive: true, force: true });
  };
  return { address, stop, log: () => said };
}

async function api(address, what) {
  const answer = await fetch(new URL(`api/${what}`, address));
  return answer.json();
}

function watch(page) {
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push(`console error: ${message.text()}`);
  });
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
}

// A page of a fresh profile on second 1234567 (the game ends by itself within seconds, with a
// score for the table), or on the real clock (seconds null).
async function openPage(browser, address, seconds = '1234567') {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  if (seconds !== null) {
    await page.evaluateOnNewDocument((fixed) => {
      window.helixirEnvironment = { HELIXIR_FIXED_SECONDS: fixed };
    }, seconds);
  }
  await page.evaluateOnNewDocument(installPictureReader);
  watch(page);
  await page.goto(address, { waitUntil: 'load' });
  return page;
}

const worldButtonShown = (page) => page.$eval('#world-button', (b) => !b.hidden);

// A player's table of ten scores of 0, as the game keeps it (made by the data tools).
function zeroTable() {
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'helixir-zeros-'));
  try {
    fs.writeFileSync(path.join(scratch, 'zeros'), 'AAA 0\n'.repeat(10));
    execFileSync(creditsPath, ['--scores', path.join(scratch, 'zeros'), path.join(scratch, 'scores.txt')]);
    return Array.from(fs.readFileSync(path.join(scratch, 'scores.txt')));
  } finally {
    fs.rmSync(scratch, { recursive: true, force: true });
  }
}

// Polls probe() until test() holds, for at most `limit` ms; null then (not a failure by itself).
async function poll(probe, test, limit) {
  const start = Date.now();
  for (;;) {
    const value = await probe();
    if (test(value)) return value;
    if (Date.now() - start > limit) return null;
    await sleep(200);
  }
}

// From the title to the end of the name entry, the name "AAA".
async function playAGame(page, what) {
  if (await waitUntil(page, `${what}: the title`, () => differingPixels(page, golden('title.png')), titleShown,
    LOAD_LIMIT_MS) === null) return false;
  await press(page, 'Enter'); // "Start"
  if (await waitUntil(page, `${what}: the choice of creature`, () => differingPixels(page, golden('selection.png')),
    (n) => n >= 0 && n <= TEXT_BOUND, STEP_LIMIT_MS) === null) return false;
  await press(page, 'Enter'); // "Strength"; the game then ends by itself
  if (await waitUntil(page, `${what}: the name entry`,
    () => colourShare(page, { x: 70, y: 180, w: 150, h: 25 }, [255, 128, 0], 60), (share) => share >= 0.1,
    LOAD_LIMIT_MS) === null) return false;
  for (let i = 0; i < 4; i += 1) await press(page, 'Enter'); // "AAA", done
  return true;
}

const browser = await puppeteer.launch({
  executablePath: browserPath,
  headless: true,
  args: ['--no-sandbox', '--autoplay-policy=no-user-gesture-required', '--window-size=1024,768'],
  defaultViewport: { width: 1024, height: 768 },
});
const table = await startTable();
try {
  // A player who says yes: the game goes to the table, is proven, and the page says its place.
  {
    const page = await openPage(browser, table.address);
    await waitUntil(page, 'the World button shows where the page is served by a table', () => worldButtonShown(page),
      (shown) => shown, LOAD_LIMIT_MS);
    if (await playAGame(page, 'yes')) {
      const host = await waitUntil(page, 'the page asks before it sends', () => page.$eval('#world-ask',
        (ask) => (ask.hidden ? '' : ask.textContent)), (text) => text !== '', STEP_LIMIT_MS);
      check('the question names the table\'s host',
        host !== null && host.includes(`Send your scores to the world table at ${new URL(table.address).host}?`),
        host);
      await shoot(page, 'world-ask.png');
      await page.click('#world-ask-yes');
      const said = await waitUntil(page, 'the page says the game\'s place once it is proven',
        () => page.$eval('#notice', (n) => n.textContent), (text) => /Your score is #1 on the world table/.test(text),
        STEP_LIMIT_MS);
      check('the place is said on the page', said !== null, said);
      const top = await api(table.address, 'table?top=10');
      const entry = top.entries && top.entries[0];
      check('the table holds the game under the name entered, proven', top.entries && top.entries.length === 1 &&
        entry.name === 'AAA' && entry.rank === 1 && entry.score > 0, JSON.stringify(top));
      if (entry) {
        const replay = Buffer.from(await (await fetch(new URL(`api/replays/${entry.id}.hxr`, table.address))).arrayBuffer());
        const kept = await page.evaluate(() => Module.FS.readdir('/home/web_user/.local/share/helixir/replays')
          .filter((name) => name.endsWith('.hxr'))
          .map((name) => Array.from(Module.FS.readFile(`/home/web_user/.local/share/helixir/replays/${name}`))));
        check('the table\'s replay is the one the game saved, byte for byte',
          kept.length === 1 && Buffer.from(kept[0]).equals(replay) &&
          crypto.createHash('sha256').update(replay).digest('hex') === entry.id);
      }
      await page.click('#world-button');
      const listed = await waitUntil(page, 'the World panel lists the game', () => page.$$eval('#world-list li',
        (items) => items.map((item) => item.textContent)), (items) => items.length === 1, STEP_LIMIT_MS);
      check('the panel shows name, tag, score and a replay to watch or download',
        listed !== null && /^AAA#[0-9A-Z]{4} [0-9]+ Strength/.test(listed[0]) && /Watch/.test(listed[0]) &&
        /Download/.test(listed[0]), JSON.stringify(listed));
      await shoot(page, 'world-panel.png');
    }
    await page.close();
  }

  // A player who says no: nothing is sent, and the question is not asked again.
  {
    const page = await openPage(browser, table.address);
    await waitUntil(page, 'a second player: the World button', () => worldButtonShown(page), (shown) => shown,
      LOAD_LIMIT_MS);
    if (await playAGame(page, 'no')) {
      await waitUntil(page, 'the question to the second player', () => page.$eval('#world-ask', (a) => !a.hidden),
        (shown) => shown, STEP_LIMIT_MS);
      await page.click('#world-ask-no');
      await sleep(3000);
      const top = await api(table.address, 'table?top=10');
      check('after a no nothing more reaches the table', top.entries && top.entries.length === 1, JSON.stringify(top));
      check('the service was sent one game in all',
        (table.log().match(/^POST \/api\/submissions /gm) || []).length === 1, table.log());
      await page.reload({ waitUntil: 'load' });
      await waitUntil(page, 'after a reload: the World button', () => worldButtonShown(page), (shown) => shown,
        LOAD_LIMIT_MS);
      check('the answer is kept: no question after a reload', await page.$eval('#world-ask', (a) => a.hidden));
    }
    await page.close();
  }

  // A game played live: a fresh player on the real clock, whose table starts with ten scores of 0
  // so that a game's score enters it. Games are played without steering until one ends with a
  // score (most end within seconds: a game ends when any creature loses its last segment); one
  // that goes on for a minute and a half is left through the pause menu. The table proves it and
  // marks it live, and the page says so. A game the machine could not play at full speed is
  // rightly not marked live: then another one is played.
  {
    const page = await openPage(browser, table.address, null);
    const zeros = zeroTable();
    const nameEntry = () => colourShare(page, { x: 70, y: 180, w: 150, h: 25 }, [255, 128, 0], 60);
    const highScores = () => colourShare(page, { x: 120, y: 5, w: 90, h: 14 }, [255, 255, 255], 30);
    let live = null;
    let asked = false;
    let told = '';
    for (let attempt = 1; attempt <= 6 && live === null; attempt += 1) {
      if (await waitUntil(page, `live game ${attempt}: the title`, () => differingPixels(page, golden('title.png')),
        titleShown, LOAD_LIMIT_MS) === null) break;
      await page.evaluate((bytes) => Module.FS.writeFile('/home/web_user/.local/share/helixir/scores.txt',
        Uint8Array.from(bytes)), zeros);
      await press(page, 'Enter'); // "Start"
      if (await waitUntil(page, `live game ${attempt}: the choice of creature`,
        () => differingPixels(page, golden('selection.png')), (n) => n >= 0 && n <= TEXT_BOUND, STEP_LIMIT_MS) === null) {
        break;
      }
      await press(page, 'ArrowDown');
      await press(page, 'Enter'); // "Speed"
      const end = await poll(async () => ({ name: await nameEntry(), table: await highScores() }),
        (seen) => seen.name >= 0.1 || seen.table >= 0.02, 90000);
      if (end === null) {
        await press(page, 'Escape'); // pause
        await press(page, 'ArrowDown');
        await press(page, 'Enter'); // "Quit to Title"
        continue;
      }
      if (end.name < 0.1) {
        await press(page, 'Enter'); // it scored nothing: back to the title
        continue;
      }
      for (let i = 0; i < 4; i += 1) await press(page, 'Enter'); // "AAA", done
      if (!asked) {
        await waitUntil(page, 'the live player is asked', () => page.$eval('#world-ask', (a) => !a.hidden), (shown) => shown,
          STEP_LIMIT_MS);
        await page.click('#world-ask-yes');
        asked = true;
      }
      const said = await poll(() => page.$eval('#notice', (n) => n.textContent),
        (text) => text !== told && /Your score is #[0-9]+ on the world table/.test(text), STEP_LIMIT_MS);
      if (said === null) {
        check(`live game ${attempt}: the page says its place`, false);
        break;
      }
      told = said;
      if (/, played live\.$/.test(said)) {
        live = said;
      } else {
        await press(page, 'Enter'); // from the table back to the title; another game
      }
    }
    check('a game played on the real clock is marked live, and the page says so', live !== null, told);
    if (live !== null) {
      const listed = await api(table.address, 'table?top=100&live=1');
      const entry = (listed.entries || []).find((e) => e.character === 'Speed');
      check('the table lists it among the live games, proven', entry !== undefined && entry.live === true &&
        entry.name === 'AAA' && listed.entries.every((e) => e.live), JSON.stringify(listed));
    }
    await page.close();
  }

  // A game the table cannot take now (it answers 503, as when it is down behind its proxy) waits
  // in the page's outbox, and is sent when the page is next opened with the table back.
  {
    const page = await openPage(browser, table.address);
    await waitUntil(page, 'the outbox player: the World button', () => worldButtonShown(page), (shown) => shown,
      LOAD_LIMIT_MS);
    const refused = [];
    const down = (request) => {
      if (request.isInterceptResolutionHandled()) return;
      if (request.method() === 'POST' && request.url().includes('/api/submissions')) {
        refused.push(request.url());
        request.respond({ status: 503, contentType: 'application/json',
          body: '{"error": "unavailable", "message": "The table is down."}' });
      } else {
        request.continue();
      }
    };
    await page.setRequestInterception(true);
    page.on('request', down);
    const outboxSize = () => page.evaluate(() => new Promise((resolve) => {
      const request = indexedDB.open('helixir-world', 1);
      request.onupgradeneeded = () => request.result.createObjectStore('outbox', { keyPath: 'made' });
      request.onerror = () => resolve(-1);
      request.onsuccess = () => {
        const count = request.result.transaction('outbox', 'readonly').objectStore('outbox').count();
        count.onsuccess = () => { request.result.close(); resolve(count.result); };
        count.onerror = () => { request.result.close(); resolve(-1); };
      };
    }));
    if (await playAGame(page, 'outbox')) {
      await waitUntil(page, 'the outbox player is asked', () => page.$eval('#world-ask', (a) => !a.hidden),
        (shown) => shown, STEP_LIMIT_MS);
      await page.click('#world-ask-yes');
      await waitUntil(page, 'the table was tried', async () => refused.length, (n) => n >= 1, STEP_LIMIT_MS);
      check('a game the table could not take waits in the outbox', (await outboxSize()) === 1);
      const sentBefore = (table.log().match(/^POST \/api\/submissions 202/gm) || []).length;
      page.off('request', down);
      await page.setRequestInterception(false);
      await page.reload({ waitUntil: 'load' });
      const said = await waitUntil(page, 'with the table back, the waiting game is sent at the next start',
        () => page.$eval('#notice', (n) => n.textContent), (text) => /Your score is #[0-9]+ on the world table/.test(text),
        LOAD_LIMIT_MS);
      check('the table took it', (table.log().match(/^POST \/api\/submissions 202/gm) || []).length === sentBefore + 1,
        table.log());
      check('the outbox is empty once the table has the game', (await outboxSize()) === 0, said);
    }
    // The browser logs each refused request on the console: those were asked for here.
    for (let i = problems.length - 1; i >= 0; i -= 1) {
      if (/status of 503 \(Service Unavailable\)/.test(problems[i])) problems.splice(i, 1);
    }
    await page.close();
  }

  // A page served by anything else: no World button, and nothing asked.
  {
    const plain = await serve(pageDir);
    const page = await browser.newPage();
    await page.evaluateOnNewDocument(installPictureReader);
    watch(page);
    const origin = `http://127.0.0.1:${plain.address().port}/`;
    page.on('response', (response) => {
      if (response.status() >= 400 && !response.url().includes('/api/')) {
        problems.push(`HTTP ${response.status()}: ${response.url()}`);
      }
    });
    await page.goto(origin, { waitUntil: 'load' });
    await waitUntil(page, 'a page without a table: the title', () => differingPixels(page, golden('title.png')),
      titleShown, LOAD_LIMIT_MS);
    check('a page without a table shows no World button', !(await worldButtonShown(page)));
    await page.close();
    plain.close();
  }
} finally {
  table.stop();
  await browser.close();
}
finish(problems);
