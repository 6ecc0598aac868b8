// The page's data leaves out the fonts no screen loads, to keep its download small: every font
// the game's sources name must still be in it, each the same bytes as the desktop's file, or
// that screen would show no text in the browser alone.
//   node fonts-test.mjs PAGE_DIR [SHOTS_DIR]
import fs from 'node:fs';
import path from 'node:path';
import { LOAD_LIMIT_MS, check, finish, startSession, waitUntil } from './lib.mjs';

const root = path.join(path.dirname(new URL(import.meta.url).pathname), '..', '..');

// Every "font/NAME.ttf" written in the game's sources.
function fontsNamed(folder) {
  const names = new Set();
  for (const entry of fs.readdirSync(folder, { withFileTypes: true })) {
    const file = path.join(folder, entry.name);
    if (entry.isDirectory()) {
      fontsNamed(file).forEach((name) => names.add(name));
    } else if (/\.(cpp|h)$/.test(entry.name)) {
      for (const match of fs.readFileSync(file, 'utf8').matchAll(/"(font\/[^"]+\.ttf)"/g)) names.add(match[1]);
    }
  }
  return names;
}

const named = [...fontsNamed(path.join(root, 'src'))].sort();
check('the sources name the fonts they load', named.length >= 3, named.join(', '));

const { address, problems, openPage, close } = await startSession();
try {
  const page = await openPage(1234576);
  await page.goto(address, { waitUntil: 'load' });
  const ready = await waitUntil(page, 'the program has started',
    () => page.evaluate(() => Boolean(window.Module && Module.calledRun)), (v) => v, LOAD_LIMIT_MS);
  if (ready) {
    // As the game opens them: from its working folder, through the links to the shipped data.
    const inPage = await page.evaluate((names) => names.map((name) => {
      try {
        return Array.from(Module.FS.readFile(name));
      } catch (e) {
        return null;
      }
    }), named);
    named.forEach((name, i) => {
      const desktop = fs.readFileSync(path.join(root, 'data', name));
      const bytes = inPage[i];
      check(`${name} is in the page, as the desktop has it`,
        bytes !== null && bytes.length === desktop.length && bytes.every((b, k) => b === desktop[k]),
        bytes === null ? 'missing' : `${bytes.length} bytes against ${desktop.length}`);
    });
  }
} finally {
  await close();
}
finish(problems);
