// The golden screens drawn by the browser build: the desktop's scripted visit (title, choice of
// creature, a game after 300 frames of fixed keys, its pause menu) built with the page's SDL layer
// (tests/web/golden, from web/make-web.sh --golden-visit), run in headless Chromium and compared
// pixel for pixel with tests/golden/*.png. Outside the rectangles where text was drawn every pixel
// must be the desktop's; inside them, SDL2_ttf places some glyphs a pixel apart from SDL_ttf
// 2.0.11, so a share of the text's own pixels may differ (TEXT_SHARE below). Each bound is also
// shown to fail a wrong screen: another screen of the visit, or the game one frame earlier.
//   node golden-test.mjs PAGE_DIR [SHOTS_DIR]
// The visit is looked for beside the page (PAGE_DIR/../golden-visit) or in HELIXIR_GOLDEN_VISIT.
// SHOTS_DIR receives, per screen, golden-SCREEN.png (the browser's picture) and
// golden-SCREEN.json (its counts and text rectangles), for tools/web-golden-pictures.py.
import fs from 'node:fs';
import path from 'node:path';
import {
  LOAD_LIMIT_MS, check, finish, golden, pageDir, pictureSource, serve, shotsDir, startSession, waitUntil,
} from './lib.mjs';

const visitDir = path.resolve(process.env.HELIXIR_GOLDEN_VISIT || path.join(pageDir, '..', 'golden-visit'));

// Inside the text's rectangles, at most this share of the text's own pixels (the glyphs' pixels,
// in the desktop's picture or the browser's) may differ. Where a glyph lands a pixel apart, about
// as many of its pixels differ as it has; SDL2_ttf places some 17 to 18 % of the menus' glyph
// pixels otherwise than the desktop (6 % of the game's score line), and a quarter leaves room for
// that while a screen with other words fails it (the choice of creature where the title is
// expected differs in 45 % of its text's pixels).
const TEXT_SHARE = 0.25;

// Each golden screen, and a screen of the browser's visit that it must not pass for.
const screens = [
  { name: 'title', wrong: 'selection', why: 'the choice of creature' },
  { name: 'selection', wrong: 'title', why: 'the title' },
  { name: 'game300', wrong: 'game299', why: 'the game a frame earlier' },
  { name: 'pause', wrong: 'game300', why: 'the game without its pause menu' },
];

// Compares the browser's screen `have` with the desktop's picture `want` (a PNG file): the
// differing pixels, those outside `have`'s text rectangles, the text rectangles' area, and the
// text's pixels in it: those unlike the rectangle's background (its most common colour) in
// either picture.
async function compare(page, have, want) {
  return page.evaluate(async (name, source) => {
    const desktop = await window.helixirPicturePixels(source);
    const shot = Module.goldenScreens[name];
    const { width, height, data } = shot.picture;
    if (desktop.length !== data.length) return null;
    const inText = new Uint8Array(width * height);
    for (const [x, y, w, h] of shot.text) {
      for (let j = Math.max(0, y); j < Math.min(height, y + h); j += 1) {
        for (let i = Math.max(0, x); i < Math.min(width, x + w); i += 1) inText[j * width + i] = 1;
      }
    }
    const rgb = (pixels, p) => (pixels[p * 4] << 16) | (pixels[p * 4 + 1] << 8) | pixels[p * 4 + 2];
    let differ = 0;
    let outside = 0;
    let area = 0;
    let glyphs = 0;
    for (let p = 0; p < width * height; p += 1) {
      const changed = rgb(desktop, p) !== rgb(data, p);
      if (changed) differ += 1;
      if (!inText[p]) {
        if (changed) outside += 1;
      } else {
        area += 1;
      }
    }
    // The text's pixels: per rectangle, those not of its background in one of the pictures.
    const counted = new Uint8Array(width * height);
    for (const [x, y, w, h] of shot.text) {
      const seen = new Map();
      for (let j = Math.max(0, y); j < Math.min(height, y + h); j += 1) {
        for (let i = Math.max(0, x); i < Math.min(width, x + w); i += 1) {
          const c = rgb(data, j * width + i);
          seen.set(c, (seen.get(c) || 0) + 1);
        }
      }
      let background = -1;
      let most = 0;
      for (const [c, n] of seen) {
        if (n > most) {
          most = n;
          background = c;
        }
      }
      for (let j = Math.max(0, y); j < Math.min(height, y + h); j += 1) {
        for (let i = Math.max(0, x); i < Math.min(width, x + w); i += 1) {
          const p = j * width + i;
          if (counted[p]) continue;
          if (rgb(data, p) !== background || rgb(desktop, p) !== background) {
            counted[p] = 1;
            glyphs += 1;
          }
        }
      }
    }
    return { differ, outside, area, glyphs };
  }, have, pictureSource(golden(`${want}.png`)));
}

// The bound of a golden screen: nothing outside the text, and inside it a share of the text's
// own pixels.
const bound = (counts) => Math.floor(counts.glyphs * TEXT_SHARE);
const passes = (counts) => counts !== null && counts.outside === 0 && counts.differ <= bound(counts);

// The browser's picture of a screen as a PNG file, and its counts beside it.
async function keep(page, name, counts) {
  if (!shotsDir) return;
  fs.mkdirSync(shotsDir, { recursive: true });
  const png = await page.evaluate((screen) => {
    const shot = Module.goldenScreens[screen];
    const scratch = document.createElement('canvas');
    scratch.width = shot.picture.width;
    scratch.height = shot.picture.height;
    scratch.getContext('2d').putImageData(shot.picture, 0, 0);
    return scratch.toDataURL('image/png');
  }, name);
  fs.writeFileSync(path.join(shotsDir, `golden-${name}.png`), Buffer.from(png.split(',')[1], 'base64'));
  const text = await page.evaluate((screen) => Module.goldenScreens[screen].text, name);
  fs.writeFileSync(path.join(shotsDir, `golden-${name}.json`),
    `${JSON.stringify({ ...counts, bound: bound(counts), text })}\n`);
}

// The session's browser and console watch; the visit is served on its own.
const { problems, openPage, close } = await startSession();
const server = fs.existsSync(path.join(visitDir, 'golden-visit.js')) ? await serve(visitDir) : null;
try {
  check(`the golden screens' visit is built (${visitDir}: web/make-web.sh --golden-visit)`, server !== null);
  if (server) {
    const page = await openPage(0);
    await page.goto(`http://127.0.0.1:${server.address().port}/`, { waitUntil: 'load' });
    const visit = await waitUntil(page, 'the scripted visit runs to its end in the browser',
      () => page.evaluate(() => (window.Module && Module.goldenVisit) || null), (v) => v !== null, LOAD_LIMIT_MS);
    if (visit) {
      check('the scripted game is on its sea from the choice to frame 300, as on the desktop', visit.inGame);
      for (const { name, wrong, why } of screens) {
        const counts = await compare(page, name, name);
        check(`${name}: drawn as the desktop's tests/golden/${name}.png but for its text`, passes(counts),
          JSON.stringify(counts));
        if (counts) {
          console.log(`${name}: ${counts.differ} pixels differ from the desktop's (bound ${bound(counts)}), `
            + `${counts.outside} of them outside the text; the text covers ${counts.area} pixels, `
            + `${counts.glyphs} of them its glyphs'`);
          await keep(page, name, counts);
        }
        const other = await compare(page, wrong, name);
        check(`${name}: the bound fails ${why}`, !passes(other), JSON.stringify(other));
        if (other) {
          console.log(`  ${why} against ${name}.png: ${other.differ} pixels differ (bound ${bound(other)}), ${other.outside} outside the text`);
        }
      }
    }
  }
} finally {
  if (server) server.close();
  await close();
}
finish(problems);
