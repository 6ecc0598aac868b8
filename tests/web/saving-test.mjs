// What the game saves in the page is kept as on a desktop's disk: a score stored at name entry
// survives a tab closed right after it; a tab closed in the middle of the name entry keeps the
// score under the name on screen, as a desktop window closed there does; a changed volume
// survives a reload; a refused save (the site's storage full) is "Not saved" as a full disk is,
// the game plays on, and nothing half-written is left; the site's data cleared during a game is
// said for what it is and the game's files stored again; a file record without its folders
// loads with the rest.
//   node saving-test.mjs PAGE_DIR [SHOTS_DIR]
import {
  LOAD_LIMIT_MS, STEP_LIMIT_MS, TEXT_BOUND, check, colourShare, differingPixels, finish, golden,
  keptTable, playerTable, press, putRecords, sameBytes, shoot, siteBlank, sleep, startSession,
  titleShown, waitUntil,
} from './lib.mjs';

const HOME = '/home/web_user';
const WORK = `${HOME}/.local/share/helixir`;
const SETTINGS = `${HOME}/.config/helixir/settings.ini`;
const FILE_MODE = 0o100644;

const { address, problems, openPage, close } = await startSession();
const origin = address.replace(/\/$/, '');

// The site's stored home, as { path: bytes (an array) or 'folder' }.
async function storedHome(page) {
  return page.evaluate(() => new Promise((resolve) => {
    const request = indexedDB.open('/home/web_user');
    request.onerror = () => resolve(null);
    request.onsuccess = () => {
      const db = request.result;
      if (!db.objectStoreNames.contains('FILE_DATA')) {
        db.close();
        resolve({});
        return;
      }
      const found = {};
      const transaction = db.transaction('FILE_DATA', 'readonly');
      const cursor = transaction.objectStore('FILE_DATA').openCursor();
      cursor.onsuccess = () => {
        const at = cursor.result;
        if (!at) return;
        const c = at.value && at.value.contents;
        found[at.key] = ArrayBuffer.isView(c) ? Array.from(new Uint8Array(c.buffer, c.byteOffset, c.byteLength)) : 'folder';
        at.continue();
      };
      transaction.oncomplete = () => {
        db.close();
        resolve(found);
      };
    };
  }));
}
// Starts the site afresh: its stored home removed.
async function forgetHome() {
  const page = await siteBlank(openPage, address);
  await page.evaluate(() => new Promise((resolve) => {
    const request = indexedDB.deleteDatabase('/home/web_user');
    request.onsuccess = request.onerror = request.onblocked = () => resolve();
  }));
  await page.close();
}
const textOf = (bytes) => (Array.isArray(bytes) ? String.fromCharCode(...bytes) : '');
const temporaries = (names) => names.filter((name) => /\.tmp[0-9]/.test(name));
const workFiles = (page) => page.evaluate((folder) => {
  try {
    return Module.FS.readdir(folder);
  } catch (e) {
    return [];
  }
}, WORK);

// Closes the tab as a player's click would, running its beforeunload: the kind of question the
// browser asked on the way ('' for none), the question answered with "leave".
async function closeAsBrowserWould(page, what) {
  let asked = '';
  page.once('dialog', (dialog) => {
    asked = dialog.type();
    dialog.accept();
  });
  await page.close({ runBeforeUnload: true });
  await waitUntil(page, what, () => page.isClosed(), (closed) => closed, STEP_LIMIT_MS);
  return asked;
}

// A game on second 1234567 (it ends by itself within seconds, with a score for the table) to its
// name entry; the shipped table the page started with, or null when a step failed.
async function toNameEntry(page, what) {
  await page.goto(address, { waitUntil: 'load' });
  const shipped = await waitUntil(page, `${what}: the player's table is there`, () => playerTable(page),
    (t) => t !== null, LOAD_LIMIT_MS);
  if (shipped === null) return null;
  if (await waitUntil(page, `${what}: the title`, () => differingPixels(page, golden('title.png')), titleShown,
    STEP_LIMIT_MS) === null) return null;
  await waitUntil(page, `${what}: the first table is stored`, () => keptTable(page), (t) => sameBytes(t, shipped),
    STEP_LIMIT_MS);
  await press(page, 'Enter'); // "Start"
  if (await waitUntil(page, `${what}: the choice of creature`, () => differingPixels(page, golden('selection.png')),
    (n) => n >= 0 && n <= TEXT_BOUND, STEP_LIMIT_MS) === null) return null;
  await press(page, 'Enter'); // "Strength"; the game then ends by itself
  if (await waitUntil(page, `${what}: the name entry`,
    () => colourShare(page, { x: 70, y: 180, w: 150, h: 25 }, [255, 128, 0], 60), (share) => share >= 0.1,
    LOAD_LIMIT_MS) === null) return null;
  return shipped;
}

try {
  // A score stored, the tab closed right after the name's last B: the score is kept.
  {
    await forgetHome();
    const page = await openPage(1234567);
    const shipped = await toNameEntry(page, 'closed after the name');
    if (shipped !== null) {
      for (let i = 0; i < 3; i += 1) await press(page, 'Enter');
      await page.keyboard.down('Enter'); // the name "AAA" done, and the tab closed at once
      await sleep(60);
      await page.close();
      const blank = await siteBlank(openPage, address);
      const kept = await keptTable(blank);
      check('a score stored right before the tab closes is kept', kept !== null && !sameBytes(kept, shipped));
      await blank.close();
    } else {
      await page.close();
    }
  }

  // A tab closed in the middle of the name entry: the desktop keeps the score under the letters
  // on screen when its window closes, and so does the page.
  {
    await forgetHome();
    const page = await openPage(1234567);
    const shipped = await toNameEntry(page, 'closed during the name entry');
    if (shipped !== null) {
      await press(page, 'Enter'); // one letter of three
      await sleep(200);
      // The browser asks before the tab goes; the player leaves all the same.
      const asked = await closeAsBrowserWould(page, 'the tab closes after the question');
      check('leaving in the middle of a name entry is asked about first', asked === 'beforeunload', asked);
      const blank = await siteBlank(openPage, address);
      const kept = await keptTable(blank);
      check('a tab closed during the name entry keeps the score', kept !== null && !sameBytes(kept, shipped));
      const home = await storedHome(blank);
      check('and nothing half-written', home !== null && temporaries(Object.keys(home)).length === 0,
        JSON.stringify(Object.keys(home || {})));
      await blank.close();
    } else {
      await page.close();
    }
  }

  // The volume changed on the title and the page reloaded: the setting is kept.
  {
    await forgetHome();
    const page = await openPage(1234576);
    await page.goto(address, { waitUntil: 'load' });
    if (await waitUntil(page, 'the title, to change the volume', () => differingPixels(page, golden('title.png')),
      titleShown, LOAD_LIMIT_MS) !== null) {
      await page.keyboard.down('-');
      await sleep(800); // held: the volume goes down every frame
      await page.keyboard.up('-');
      await sleep(200);
      await page.reload({ waitUntil: 'load' });
      await waitUntil(page, 'after a reload the game runs', () => playerTable(page), (t) => t !== null, LOAD_LIMIT_MS);
      const settings = await page.evaluate((file) => {
        try {
          return new TextDecoder().decode(Module.FS.readFile(file));
        } catch (e) {
          return null;
        }
      }, SETTINGS);
      const volume = settings && /^volume *= *([0-9]+)/m.exec(settings);
      check('the volume changed before the reload is kept', volume !== null && Number(volume[1]) < 128,
        JSON.stringify(settings));
    }
    // Outside a name entry the tab goes without a question (after a key, as the browser asks
    // only on a page the player has used).
    await press(page, '-');
    const asked = await closeAsBrowserWould(page, 'the tab closes');
    check('leaving on the title asks nothing', asked === '', asked);
  }

  // The site's storage full at the name entry: the game says "Not saved" as for a full disk and
  // plays on; no temporary is left; after a reload the table is the one stored before.
  {
    await forgetHome();
    const page = await openPage(1234567);
    const said = [];
    page.on('console', (m) => said.push(m.text()));
    // The browser refuses every write while the test says so, as it does with no room left.
    await page.evaluateOnNewDocument(() => {
      const put = IDBObjectStore.prototype.put;
      IDBObjectStore.prototype.put = function (...args) {
        if (window.helixirStorageFull) throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
        return put.apply(this, args);
      };
    });
    const shipped = await toNameEntry(page, 'storage full');
    if (shipped !== null) {
      await page.evaluate(() => { window.helixirStorageFull = true; });
      for (let i = 0; i < 4; i += 1) await press(page, 'Enter');
      await waitUntil(page, 'a refused save is said as the desktop says it', async () => said.filter((t) =>
        t.includes('Error saving file scores.txt')).length, (n) => n === 1, STEP_LIMIT_MS);
      check('for the storage full', said.some((t) => /scores\.txt was not stored: QuotaExceededError/.test(t)),
        said.filter((t) => t.includes('helixir')).join(' | '));
      await sleep(500);
      await shoot(page, 'storage-full.png');
      await press(page, 'Enter'); // on from the table, to the title
      await waitUntil(page, 'the game plays on: back at the title', () => differingPixels(page, golden('title.png')),
        titleShown, STEP_LIMIT_MS);
      check('no temporary is left in the game\'s folder', temporaries(await workFiles(page)).length === 0,
        JSON.stringify(await workFiles(page)));
      await page.evaluate(() => { window.helixirStorageFull = false; });
      const home = await storedHome(page);
      check('nor in the browser\'s storage', home !== null && temporaries(Object.keys(home)).length === 0,
        JSON.stringify(Object.keys(home || {})));
      await page.reload({ waitUntil: 'load' });
      const after = await waitUntil(page, 'after a reload the game runs', () => playerTable(page), (t) => t !== null,
        LOAD_LIMIT_MS);
      check('and its table is the one stored before', sameBytes(after, shipped));
    }
    await page.close();
  }

  // The site's data cleared in the browser during a game: said for what it is, and the game's
  // files are stored again.
  {
    await forgetHome();
    const page = await openPage(1234576);
    await page.goto(address, { waitUntil: 'load' });
    const table = await waitUntil(page, 'a game to clear the data under', () => keptTable(page), (t) => t !== null,
      LOAD_LIMIT_MS);
    if (table !== null) {
      const client = await page.target().createCDPSession();
      await client.send('Storage.clearDataForOrigin', { origin, storageTypes: 'indexeddb' });
      const notice = await waitUntil(page, 'the page says the site\'s data was cleared',
        () => page.$eval('#notice', (e) => e.textContent), (text) => /cleared/.test(text), STEP_LIMIT_MS);
      check('and not that the browser refuses storage', notice !== null && !/does not let/.test(notice), notice);
      await waitUntil(page, 'the game\'s files are stored again', () => keptTable(page), (t) => sameBytes(t, table),
        STEP_LIMIT_MS);
    }
    await page.close();
  }

  // A file stored without the records of its folders loads, and so does the rest.
  {
    await forgetHome();
    const blank = await siteBlank(openPage, address);
    const replay = `${WORK}/replays/20261216-203015-00412.hxr`;
    const other = `${HOME}/.config/helixir/settings.ini`;
    await putRecords(blank, [
      { path: replay, mode: FILE_MODE, bytes: [72, 88, 82, 80] },
      { path: other, mode: FILE_MODE, bytes: Array.from(Buffer.from('volume = 40\n')) },
    ]);
    await blank.close();
    const page = await openPage(1234576);
    await page.goto(address, { waitUntil: 'load' });
    if (await waitUntil(page, 'a home of files without folders loads', () => playerTable(page), (t) => t !== null,
      LOAD_LIMIT_MS) !== null) {
      const files = await page.evaluate((paths) => paths.map((p) => {
        try {
          return Array.from(Module.FS.readFile(p));
        } catch (e) {
          return null;
        }
      }), [replay, other]);
      check('with the file in its folder', sameBytes(files[0], [72, 88, 82, 80]));
      check('and the rest', textOf(files[1]) === 'volume = 40\n', JSON.stringify(files[1]));
    }
    await page.close();
  }
} finally {
  await close();
}
finish(problems);
