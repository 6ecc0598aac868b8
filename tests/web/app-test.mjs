// The page as an app: Chromium finds it installable (its manifest, icons and service worker, with
// no installability error); once visited it starts and plays with the network gone; a later
// build served afterwards is fetched in the background and offered between games only, never in
// the middle of one, and taken at the player's word. Then the same under a sub-path, as hosts
// serve a page (/games/helixir/).
//   node app-test.mjs PAGE_DIR [SHOTS_DIR]
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {
  LOAD_LIMIT_MS, STEP_LIMIT_MS, PANEL_LINES, canvasState, check, differingPixels, finish, golden, pageDir,
  pauseShown, press, shoot, sleep, startSession, titleShown, waitUntil,
} from './lib.mjs';

const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), '..', '..');
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'helixir-app-test.'));

// A later build of the page: the same folder with a changed index.html, stamped anew as
// make-web.sh stamps a build.
const MARK = '<meta name="helixir-test-build" content="later">';
function laterBuild() {
  const later = path.join(scratch, 'later');
  fs.cpSync(pageDir, later, { recursive: true });
  const index = path.join(later, 'index.html');
  fs.writeFileSync(index, fs.readFileSync(index, 'utf8').replace('</head>', `${MARK}\n</head>`));
  execFileSync(path.join(root, 'web', 'stamp-page.sh'), [later]);
  return later;
}

const workerReady = (page) => page.evaluate(() => navigator.serviceWorker.ready.then(() => navigator.serviceWorker.controller !== null));
const updateShown = (page) => page.$eval('#update', (e) => !e.hidden);
const helixirCaches = (page) => page.evaluate(() => caches.keys().then((names) => names.filter((n) => n.startsWith('helixir-'))));

// A game started from the title: Enter (Start), Enter (Strength); the sea replaces the menu.
async function startGame(page) {
  await press(page, 'Enter');
  await waitUntil(page, 'the choice of creature', () => differingPixels(page, golden('selection.png')), titleShown, STEP_LIMIT_MS);
  await press(page, 'Enter');
  return waitUntil(page, 'a game starts', () => differingPixels(page, golden('selection.png')), (n) => n > 320 * 240 / 4,
    STEP_LIMIT_MS);
}

async function visit(base) {
  const { address, server, problems, openPage, close } = await startSession({ base });
  const where = base === '/' ? '' : ` (under ${base})`;
  try {
    const page = await openPage(1234576);
    const client = await page.target().createCDPSession();
    await page.goto(address, { waitUntil: 'load' });
    const title = await waitUntil(page, `the title${where}`, () => differingPixels(page, golden('title.png')), titleShown,
      LOAD_LIMIT_MS);
    if (title === null) return problems;
    check(`the service worker keeps the page${where}`, await workerReady(page));

    // Installable: no error from Chromium's own check; the manifest names the game, runs it
    // fullscreen or standalone in the page's colours, with icons at the sizes browsers ask for.
    const { installabilityErrors } = await client.send('Page.getInstallabilityErrors');
    check(`Chromium reports no installability error${where}`, installabilityErrors.length === 0,
      JSON.stringify(installabilityErrors));
    const { url, errors, data } = await client.send('Page.getAppManifest');
    const manifest = data ? JSON.parse(data) : {};
    check(`the manifest is read without error${where}`, url !== '' && errors.length === 0, JSON.stringify(errors));
    check('the manifest names the game and runs it fullscreen or standalone',
      manifest.name === 'Helixir' && ['fullscreen', 'standalone'].includes(manifest.display), data);
    const colours = await page.evaluate(() => ({
      body: getComputedStyle(document.body).backgroundColor,
      theme: document.querySelector('meta[name="theme-color"]').content,
    }));
    check('its colours are the page\'s', colours.body === 'rgb(0, 0, 0)' && manifest.background_color === '#000000' &&
      manifest.theme_color === colours.theme, JSON.stringify(colours));
    const icons = await page.evaluate(async (list, at) => Promise.all(list.map(async (icon) => {
      const response = await fetch(new URL(icon.src, at));
      const picture = await createImageBitmap(await response.blob());
      return { sizes: icon.sizes, purpose: icon.purpose || 'any', width: picture.width, height: picture.height,
               type: response.headers.get('Content-Type') };
    })), manifest.icons || [], url);
    for (const size of [192, 512]) {
      check(`an icon of ${size} x ${size}${where}`, icons.some((i) => i.sizes === `${size}x${size}` && i.width === size &&
        i.height === size && i.purpose.includes('any')), JSON.stringify(icons));
    }
    check('a maskable icon', icons.some((i) => i.purpose.includes('maskable') && i.width >= 192 && i.width === i.height),
      JSON.stringify(icons));
    check('a favicon that is a picture', await page.evaluate(async () => {
      const link = document.querySelector('link[rel="icon"]');
      if (!link || link.href.startsWith('data:')) return false;
      const picture = await createImageBitmap(await (await fetch(link.href)).blob());
      return picture.width >= 16;
    }));

    // Offline: a reload with no network at all starts the game and plays.
    await page.setOfflineMode(true);
    const fromWorker = [];
    const seen = (response) => {
      if (response.url().startsWith('http')) fromWorker.push([new URL(response.url()).pathname, response.fromServiceWorker()]);
    };
    page.on('response', seen);
    await page.reload({ waitUntil: 'load' });
    const offline = await waitUntil(page, `offline, the reloaded page shows the title${where}`,
      () => differingPixels(page, golden('title.png')), titleShown, LOAD_LIMIT_MS);
    page.off('response', seen);
    check('offline, every file came from the service worker', fromWorker.length >= 4 && fromWorker.every(([, w]) => w),
      JSON.stringify(fromWorker));
    if (offline !== null && await startGame(page) !== null) {
      const before = await canvasState(page);
      await waitUntil(page, 'offline, the game plays on', () => canvasState(page), (s) => s.hash !== before.hash, STEP_LIMIT_MS);
      await shoot(page, `offline${base === '/' ? '' : '-subpath'}.png`);
    }
    await page.setOfflineMode(false);

    // A later build is served while a game is played (paused here: a game of this start ends
    // within seconds); the page fetches it in the background, as its hourly check or a later
    // visit does, but says nothing until the game is over.
    await page.reload({ waitUntil: 'load' });
    await waitUntil(page, 'online again, the title', () => differingPixels(page, golden('title.png')), titleShown,
      LOAD_LIMIT_MS);
    if (await startGame(page) === null) return problems;
    await press(page, 'Escape');
    if (await waitUntil(page, 'Start opens the pause menu', () => differingPixels(page, golden('pause.png'), PANEL_LINES),
      pauseShown, STEP_LIMIT_MS) === null) return problems;
    const firstCaches = await helixirCaches(page);
    server.dir = laterBuild();
    await page.evaluate(() => navigator.serviceWorker.getRegistration().then((r) => r.update()));
    await waitUntil(page, `the later build is fetched in the background during a game${where}`,
      () => page.evaluate(() => navigator.serviceWorker.getRegistration().then((r) => r.waiting !== null)), (w) => w,
      LOAD_LIMIT_MS);
    await sleep(500);
    check(`it is not offered in the middle of a game${where}`, !(await updateShown(page)));
    // The pause menu's "Quit to Title" ends the game: between games, the offer.
    await press(page, 'ArrowDown');
    await sleep(300);
    await press(page, 'Enter');
    await waitUntil(page, 'the title after the game', () => differingPixels(page, golden('title.png')), titleShown,
      STEP_LIMIT_MS);
    const offered = await waitUntil(page, `on the title the later build is offered${where}`, () => updateShown(page),
      (shown) => shown, STEP_LIMIT_MS);
    if (offered !== null) {
      check('in words', /A new version is ready: reload/.test(await page.$eval('#update', (e) => e.textContent)));
      await shoot(page, `update${base === '/' ? '' : '-subpath'}.png`);
      await Promise.all([page.waitForNavigation({ waitUntil: 'load', timeout: LOAD_LIMIT_MS }), page.click('#update-take')]);
      await waitUntil(page, 'the later build\'s title', () => differingPixels(page, golden('title.png')), titleShown,
        LOAD_LIMIT_MS);
      check('the reloaded page is the later build',
        await page.evaluate(() => document.querySelector('meta[name="helixir-test-build"]') !== null));
      const laterCaches = await helixirCaches(page);
      check('its files are kept in place of the first build\'s', laterCaches.length === 1 && firstCaches.length === 1 &&
        laterCaches[0] !== firstCaches[0], `${firstCaches} then ${laterCaches}`);
      check('and it is not offered again', !(await updateShown(page)));
    }
    await page.close();
  } finally {
    await close();
  }
  return problems;
}

const problems = [...await visit('/'), ...await visit('/games/helixir/')];
fs.rmSync(scratch, { recursive: true, force: true });
finish(problems);
