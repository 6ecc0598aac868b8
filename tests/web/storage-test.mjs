// Bad storage gets what a bad file gets on the desktop: a table in IndexedDB that is no file any
// more (its bytes replaced by something else) means the default table, as an empty table gives
// it, and the game's "Error loading file scores.txt" once on the console; the rest of the home
// loads and is stored as usual, and the broken record is left as it is.
//   node storage-test.mjs PAGE_DIR [SHOTS_DIR]
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {
  LOAD_LIMIT_MS, STEP_LIMIT_MS, canvasState, check, colourShare, differingPixels, finish, golden,
  keptTable, press, putRecords, shoot, siteBlank, sleep, startSession, titleShown, waitUntil,
} from './lib.mjs';

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'helixir-storage-test.'));
const HOME = '/home/web_user';
const TABLE = `${HOME}/.local/share/helixir/scores.txt`;
const MARK = `${HOME}/.local/share/helixir/kept-beside.txt`;
const LOADING_ERROR = 'Error loading file scores.txt';

const { address, problems, openPage, close } = await startSession();

async function record(page, key) {
  return page.evaluate((k) => new Promise((resolve) => {
    const request = indexedDB.open('/home/web_user');
    request.onsuccess = () => {
      const db = request.result;
      const get = db.transaction('FILE_DATA', 'readonly').objectStore('FILE_DATA').get(k);
      get.onsuccess = () => {
        db.close();
        const r = get.result;
        resolve(r ? { time: r.timestamp instanceof Date ? r.timestamp.getTime() : null, contents: typeof r.contents === 'string'
          ? r.contents : Array.from(r.contents || []) } : null);
      };
    };
  }), key);
}
const FILE_MODE = 0o100644;

// The title's "Hi Scores" and the table it shows, once it stands still; its picture is saved as
// NAME in the scratch folder.
async function tableScreen(page, what, name) {
  if (await waitUntil(page, `${what}: the title`, () => differingPixels(page, golden('title.png')), titleShown,
    LOAD_LIMIT_MS) === null) return null;
  await press(page, 'ArrowDown');
  await press(page, 'ArrowDown');
  await press(page, 'Enter'); // "Hi Scores"
  if (await waitUntil(page, `${what}: the table`, () => colourShare(page, { x: 120, y: 5, w: 90, h: 14 },
    [255, 255, 255], 25), (share) => share >= 0.02, STEP_LIMIT_MS) === null) return null;
  let before = await canvasState(page);
  for (;;) {
    await sleep(300);
    const now = await canvasState(page);
    if (now.hash === before.hash) break;
    before = now;
  }
  const file = path.join(scratch, name);
  const url = await page.evaluate(() => document.getElementById('canvas').toDataURL('image/png'));
  fs.writeFileSync(file, Buffer.from(url.split(',')[1], 'base64'));
  await shoot(page, name);
  return file;
}

try {
  // A first start makes the home in IndexedDB; its table is the shipped one.
  const first = await openPage(1234576);
  await first.goto(address, { waitUntil: 'load' });
  await waitUntil(first, 'a first start keeps the table', () => keptTable(first), (t) => t !== null, LOAD_LIMIT_MS);
  const shipped = await tableScreen(first, 'the shipped table', 'table-shipped.png');
  await first.close();

  // An empty table: the default table, and nothing said.
  const setEmpty = await siteBlank(openPage, address);
  await putRecords(setEmpty, [{ path: TABLE, time: Date.now(), mode: FILE_MODE, bytes: [] }]);
  await setEmpty.close();
  const empty = await openPage(1234576);
  const emptySaid = [];
  empty.on('console', (m) => emptySaid.push(m.text()));
  await empty.goto(address, { waitUntil: 'load' });
  const defaults = await tableScreen(empty, 'an empty table', 'table-default.png');
  check('an empty table is read without a word', emptySaid.every((t) => !t.includes(LOADING_ERROR)));
  await empty.close();

  // A broken table: its record holds words where its bytes were. Beside it, a file of the
  // player's, to show that the rest of the home is read and stored as usual.
  const breaking = await siteBlank(openPage, address);
  const brokenAt = Date.now() - 60000;
  await putRecords(breaking, [
    { path: TABLE, time: brokenAt, mode: FILE_MODE, contents: 'not the table any more' },
    { path: MARK, time: Date.now(), mode: FILE_MODE, bytes: [104, 101, 108, 105, 120] },
  ]);
  await breaking.close();
  const broken = await openPage(1234576);
  const brokenSaid = [];
  broken.on('console', (m) => brokenSaid.push(m.text()));
  await broken.goto(address, { waitUntil: 'load' });
  const shown = await tableScreen(broken, 'a broken table', 'table-broken.png');
  if (shown !== null && defaults !== null && shipped !== null) {
    check('a broken table shows the default table', (await differingPixels(broken, defaults)) === 0);
    check('(which is not the shipped one)', (await differingPixels(broken, shipped)) > 0);
  } else {
    check('the tables to compare', false);
  }
  const errors = brokenSaid.filter((t) => t.includes(LOADING_ERROR));
  check('the game says once on the console that it cannot read the table', errors.length === 1 &&
    errors[0] === LOADING_ERROR, JSON.stringify(errors));
  check('the page does not say that storage failed', await broken.$eval('#notice', (e) => e.textContent === ''));
  check('the rest of the home is read', await broken.evaluate((p) => {
    try {
      return new TextDecoder().decode(Module.FS.readFile(p)) === 'helix';
    } catch (e) {
      return false;
    }
  }, MARK));
  // Something new in the home is stored as usual (handed over as the game's writer hands each
  // file it saves), and the broken record stays as it was.
  await broken.evaluate((p) => {
    Module.FS.writeFile(`${p}.2`, 'new');
    Module.helixirKeep(`${p}.2`, () => {});
  }, MARK);
  await waitUntil(broken, 'what is new in the home is stored as usual', () => record(broken, `${MARK}.2`),
    (r) => r !== null, STEP_LIMIT_MS);
  const left = await record(broken, TABLE);
  check('the broken record is left in IndexedDB as it was', left !== null &&
    left.contents === 'not the table any more' && left.time === brokenAt, JSON.stringify(left));
  await broken.close();
} finally {
  await close();
  fs.rmSync(scratch, { recursive: true, force: true });
}
finish(problems);
