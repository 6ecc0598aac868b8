// The page as people host it, and as hosting goes wrong: while the files download the page shows
// how far it has got, in one bar for the program and the data; opened as a file, or with a file
// missing, cut off mid-download or damaged, it says what is wrong and what to do (and a retry
// then starts the game once the file is right) instead of hanging or showing a black canvas; a
// program served with the wrong type still plays.
//   node hosting-test.mjs PAGE_DIR [SHOTS_DIR]
import fs from 'node:fs';
import path from 'node:path';
import {
  LOAD_LIMIT_MS, STEP_LIMIT_MS, check, differingPixels, finish, golden, pageDir, shoot, sleep, startSession,
  titleShown, waitUntil,
} from './lib.mjs';

const { address, server, problems, openPage, close } = await startSession();

const problemShown = (page) => page.evaluate(() => {
  const box = document.getElementById('problem');
  return box && !box.hidden ? { text: box.textContent, retry: !document.getElementById('problem-retry').hidden } : null;
});
// What the browser reports of a file given a fault on purpose is what the case expects, not a
// problem of the page: those lines are taken out of the session's list.
function expected(name, from) {
  for (let i = problems.length - 1; i >= from; i -= 1) {
    if (problems[i].includes(name) || /ERR_|Failed to load resource/.test(problems[i])) problems.splice(i, 1);
  }
}

try {
  // How far the download has got: at a slow connection's pace, the bar moves through the two
  // files together.
  const slow = await openPage(1234576, null, { alone: true });
  const client = await slow.target().createCDPSession();
  await client.send('Network.enable');
  await client.send('Network.emulateNetworkConditions',
    { offline: false, latency: 20, downloadThroughput: 2.5 * 1024 * 1024, uploadThroughput: 1024 * 1024 });
  await slow.goto(address, { waitUntil: 'load' });
  const seen = [];
  const started = Date.now();
  while (Date.now() - started < LOAD_LIMIT_MS) {
    const state = await slow.evaluate(() => ({
      shown: !document.getElementById('loading').hidden,
      value: document.getElementById('load-bar').value,
      position: document.getElementById('load-bar').position,
      words: document.getElementById('load-words').textContent,
    }));
    if (!state.shown) break;
    seen.push(state);
    await sleep(100);
  }
  const partway = seen.filter((s) => s.position > 0 && s.position < 1);
  check('while loading, the page shows a bar that moves', partway.length >= 2 &&
    partway[partway.length - 1].value > partway[0].value, JSON.stringify(seen.slice(0, 5)));
  check('and how far it has got in words, for the program and the data together',
    partway.some((s) => /\d+ % \(\d+\.\d of \d+\.\d MB\)/.test(s.words)), JSON.stringify(partway.map((s) => s.words)));
  const total = partway.length ? Number(/of (\d+\.\d) MB/.exec(partway[0].words)?.[1]) : 0;
  const mb = (name) => fs.statSync(path.join(pageDir, name)).size / 1048576;
  check('the bar counts both files', Math.abs(total - (mb('helixir.wasm') + mb('helixir.data'))) < 0.1, `${total} MB`);
  await waitUntil(slow, 'and then the game starts', () => differingPixels(slow, golden('title.png')), titleShown,
    LOAD_LIMIT_MS);
  await slow.close();

  // Each fault: the file, what the server does, what the page must say.
  const cases = [
    { file: 'helixir.data', fault: 'missing', says: /helixir\.data could not be fetched: the server answered 404/ },
    { file: 'helixir.data', fault: 'cut', says: /download of helixir\.data broke off after \d+ of \d+ bytes/ },
    { file: 'helixir.data', fault: 'damaged', says: /helixir\.data arrived damaged/ },
    { file: 'helixir.wasm', fault: 'missing', says: /helixir\.wasm could not be fetched: the server answered 404/ },
    { file: 'helixir.wasm', fault: 'cut', says: /download of helixir\.wasm broke off/ },
    { file: 'helixir.js', fault: 'missing', says: /helixir\.js could not be loaded/ },
  ];
  for (const { file, fault, says } of cases) {
    const from = problems.length;
    server.faults = { [file]: fault };
    const page = await openPage(1234576, null, { alone: true });
    await page.goto(address, { waitUntil: 'load' });
    const shown = await waitUntil(page, `${file} ${fault}: the page says so`, () => problemShown(page), (p) => p !== null,
      LOAD_LIMIT_MS);
    if (shown !== null) {
      check(`${file} ${fault}: in words that name the fault`, says.test(shown.text), shown.text);
      check(`${file} ${fault}: with a retry`, shown.retry);
      await shoot(page, `hosting-${file}-${fault}.png`);
      server.faults = {};
      await page.click('#problem-retry');
      await waitUntil(page, `${file} ${fault}: once the file is right, the retry starts the game`,
        () => differingPixels(page, golden('title.png')), titleShown, LOAD_LIMIT_MS);
    }
    await page.close();
    server.faults = {};
    expected(file, from);
  }

  // The program served as another type: the page reads it all the same and the game plays.
  server.faults = { 'helixir.wasm': { type: 'text/plain' } };
  const typed = await openPage(1234576, null, { alone: true });
  await typed.goto(address, { waitUntil: 'load' });
  await waitUntil(typed, 'helixir.wasm served as text/plain: the game plays all the same',
    () => differingPixels(typed, golden('title.png')), titleShown, LOAD_LIMIT_MS);
  await typed.close();
  server.faults = {};

  // Opened as a file: the page says to serve it, and how. (The browser itself refuses the
  // manifest to a file's page, on the console.)
  const fromFile = problems.length;
  const local = await openPage(1234576);
  await local.goto(`file://${path.join(pageDir, 'index.html')}`, { waitUntil: 'load' });
  const asFile = await waitUntil(local, 'opened as a file, the page says so', () => problemShown(local), (p) => p !== null,
    STEP_LIMIT_MS);
  if (asFile !== null) {
    check('and what to do: serve the folder over http, with ./play.sh --web',
      /serve this folder over http/i.test(asFile.text) && asFile.text.includes('./play.sh --web'), asFile.text);
    check('with no retry, which could not help', !asFile.retry);
    await shoot(local, 'hosting-file.png');
  }
  await local.close();
  expected('manifest.webmanifest', fromFile);
} finally {
  await close();
}
finish(problems);
