// A second tab of the game waits for the first to be closed before it plays, but its Replays
// panel lists the replays the site keeps, and a file opened there is verified at once; a file of
// several megabytes is handed over whole, and the verdict names the player's file.
//   node second-tab-test.mjs PAGE_DIR [SHOTS_DIR]
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {
  LOAD_LIMIT_MS, STEP_LIMIT_MS, check, differingPixels, finish, golden, putRecords, shoot, siteBlank, startSession,
  titleShown, waitUntil,
} from './lib.mjs';

const HOME = '/home/web_user';
const REPLAY = `${HOME}/.local/share/helixir/replays/20261216-203015-00412.hxr`;
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'helixir-second-tab-test.'));
// Above what the tab's sessionStorage holds as text (some 2.3 MB), below the reader's 16 MB.
const bigFile = path.join(scratch, 'big-one.hxr');
const big = Buffer.alloc(3 * 1024 * 1024 + 17, 7);
big.write('HXRP', 0, 'latin1');
fs.writeFileSync(bigFile, big);

const { address, problems, openPage, close } = await startSession();
try {
  // The site keeps one replay, stored before the first tab opens.
  const blank = await siteBlank(openPage, address);
  await putRecords(blank, [{ path: REPLAY, mode: 0o100644, bytes: [72, 88, 82, 80] }]);
  await blank.close();

  const first = await openPage(1234576);
  await first.goto(address, { waitUntil: 'load' });
  await waitUntil(first, 'a first tab plays', () => differingPixels(first, golden('title.png')), titleShown, LOAD_LIMIT_MS);

  const second = await openPage(1234576);
  await second.goto(address, { waitUntil: 'load' });
  await waitUntil(second, 'a second tab waits for it', () => second.$eval('#notice', (e) => e.textContent),
    (text) => /open in another tab/.test(text), STEP_LIMIT_MS);
  await second.click('#replays-button');
  const listed = await waitUntil(second, 'its Replays panel lists the replay the site keeps',
    () => second.$$eval('#replay-list a', (links) => links.map((a) => a.textContent)),
    (names) => names.length === 1 && names[0] === '20261216-203015-00412.hxr', STEP_LIMIT_MS);
  check('and does not say there is none', listed !== null && await second.$eval('#replay-none', (e) => e.hidden));
  await shoot(second, 'second-tab-replays.png');

  // A file of the player's, verified in the waiting tab while the first plays on.
  const input = await second.$('#replay-file');
  await input.uploadFile(bigFile);
  await second.waitForFunction(() => !document.getElementById('replay-verify').disabled, { timeout: STEP_LIMIT_MS });
  const reloaded = second.waitForNavigation({ waitUntil: 'load', timeout: STEP_LIMIT_MS }).then(() => true, () => false);
  await second.click('#replay-verify');
  const handed = await reloaded;
  check('a file of 3 MB is handed over (the page starts again with it)', handed,
    await second.$eval('#replay-problem', (e) => e.textContent).catch(() => 'the page is gone'));
  if (handed) {
    const verdict = await waitUntil(second, 'it is verified while the first tab plays', () => second.evaluate(() => {
      const v = document.getElementById('verdict');
      return v.dataset.status === undefined ? null : { status: v.dataset.status, text: document.getElementById('verdict-text').textContent };
    }), (v) => v !== null, STEP_LIMIT_MS);
    if (verdict !== null) {
      check('the verdict names the player\'s file', verdict.text.includes('big-one.hxr') &&
        !verdict.text.includes('/tmp/helixir'), verdict.text);
    }
    const size = await second.evaluate(() => {
      try {
        return Module.FS.stat('/tmp/helixir/chosen.hxr').size;
      } catch (e) {
        return -1;
      }
    });
    check('the program read the whole file', size === big.length, `${size} bytes against ${big.length}`);
  }
  await second.close();
  await first.close();

  // A small file, verified in the only tab: its verdict names it too.
  const smallFile = path.join(scratch, 'small-one.hxr');
  fs.writeFileSync(smallFile, Buffer.from('HXRP not a replay'));
  const only = await openPage(1234576);
  await only.goto(address, { waitUntil: 'load' });
  await waitUntil(only, 'a tab of its own plays', () => differingPixels(only, golden('title.png')), titleShown, LOAD_LIMIT_MS);
  await only.click('#replays-button');
  await (await only.$('#replay-file')).uploadFile(smallFile);
  await only.waitForFunction(() => !document.getElementById('replay-verify').disabled, { timeout: STEP_LIMIT_MS });
  await Promise.all([only.waitForNavigation({ waitUntil: 'load', timeout: LOAD_LIMIT_MS }), only.click('#replay-verify')]);
  const said = await waitUntil(only, 'a small file is verified', () => only.evaluate(() => {
    const v = document.getElementById('verdict');
    return v.dataset.status === undefined ? null : document.getElementById('verdict-text').textContent;
  }), (v) => v !== null, STEP_LIMIT_MS);
  check('its verdict names the player\'s file', said !== null && said.includes('small-one.hxr') && !said.includes('/tmp/helixir'),
    said);
  await only.close();
} finally {
  await close();
  fs.rmSync(scratch, { recursive: true, force: true });
}
finish(problems);
