// Every picture of the shipped data opens in the page as the game opens a picture, at the size
// its file gives: the browser's image library must read every format the data uses (the credits'
// avatars include GIFs and JPEGs), or a screen would miss its picture in the browser alone.
//   node pictures-test.mjs PAGE_DIR [SHOTS_DIR]
import fs from 'node:fs';
import path from 'node:path';
import { LOAD_LIMIT_MS, check, finish, startSession, waitUntil } from './lib.mjs';

const root = path.join(path.dirname(new URL(import.meta.url).pathname), '..', '..');
const data = path.join(root, 'data');

// Every file under data/images, as the game names it ("images/avatars/compat.gif").
function picturesIn(folder) {
  const found = [];
  for (const entry of fs.readdirSync(path.join(data, folder), { withFileTypes: true })) {
    const name = `${folder}/${entry.name}`;
    if (entry.isDirectory()) found.push(...picturesIn(name));
    else if (entry.isFile()) found.push(name);
  }
  return found;
}

// A picture's size from its file's header: PNG, GIF, JPEG and BMP; null for anything else.
function sizeOf(bytes) {
  if (bytes.length >= 24 && bytes.toString('latin1', 1, 4) === 'PNG') {
    return `${bytes.readUInt32BE(16)}x${bytes.readUInt32BE(20)}`;
  }
  if (bytes.length >= 10 && bytes.toString('latin1', 0, 3) === 'GIF') {
    return `${bytes.readUInt16LE(6)}x${bytes.readUInt16LE(8)}`;
  }
  if (bytes.length >= 26 && bytes.toString('latin1', 0, 2) === 'BM') {
    return `${bytes.readInt32LE(18)}x${Math.abs(bytes.readInt32LE(22))}`;
  }
  if (bytes.length >= 4 && bytes[0] === 0xFF && bytes[1] === 0xD8) {
    let at = 2;
    while (at + 9 < bytes.length && bytes[at] === 0xFF) {
      const marker = bytes[at + 1];
      const length = bytes.readUInt16BE(at + 2);
      if (marker >= 0xC0 && marker <= 0xCF && marker !== 0xC4 && marker !== 0xC8 && marker !== 0xCC) {
        return `${bytes.readUInt16BE(at + 7)}x${bytes.readUInt16BE(at + 5)}`;
      }
      at += 2 + length;
    }
  }
  return null;
}

const shipped = picturesIn('images').sort();
const wanted = new Map(shipped.map((name) => [name, sizeOf(fs.readFileSync(path.join(data, name)))]));
check('the data holds pictures of each format the credits use',
  ['.png', '.gif', '.jpg'].every((ext) => shipped.some((name) => name.endsWith(ext))), shipped.join(', '));
const unknown = shipped.filter((name) => wanted.get(name) === null);
check('each is a picture whose size its header gives', unknown.length === 0, unknown.join(', '));

const { address, problems, openPage, close } = await startSession();
try {
  const page = await openPage(1234576);
  const said = [];
  page.on('console', (message) => said.push(message.text()));
  await page.goto(address, { waitUntil: 'load' });
  const ready = await waitUntil(page, 'the program has started',
    () => page.evaluate(() => Boolean(window.Module && Module.calledRun)), (v) => v, LOAD_LIMIT_MS);
  if (ready) {
    const failed = await page.evaluate(() => Module._helixir_page_pictures());
    const opened = new Map();
    for (const line of said) {
      const match = /^picture (\S+)(?: ([0-9]+x[0-9]+)|: (.*))$/.exec(line);
      if (match) opened.set(match[1], match[2] || `not opened: ${match[3]}`);
    }
    check('the page tried every picture of the data, and no other file',
      [...opened.keys()].sort().join() === shipped.join(), [...opened.keys()].join(', '));
    for (const name of shipped) {
      check(`${name} opens at ${wanted.get(name)}`, opened.get(name) === wanted.get(name), opened.get(name));
    }
    check('none failed', failed === 0, `${failed} failed`);
    check('no "Unsupported image format" on the console', !said.some((t) => /Unsupported image format/.test(t)));
  }
} finally {
  await close();
}
finish(problems);
