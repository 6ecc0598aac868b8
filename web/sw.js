// The page's service worker: it keeps this build's files in a cache named after their content,
// so that once visited the game starts without a network. A later build (another sw.js, another
// name) is fetched in the background and waits: the page offers it between games, and on the
// player's word it takes over and the old cache goes.
'use strict';
// Written by web/make-web.sh: the build's name (a hash of its files) and each file's size and
// SHA-256, checked as they are kept. Empty here: a page laid out by hand is not kept.
const BUILD = {};
const CACHE = `helixir-${BUILD.name}`;
const FILES = Object.keys(BUILD.files || {});

const hex = (buffer) => Array.from(new Uint8Array(buffer), (b) => b.toString(16).padStart(2, '0')).join('');

// Every file of the build, fetched past the browser's HTTP cache, and kept only if it is the one
// built: a cut or damaged download fails the install, which the next visit tries again.
async function keepBuild() {
  const cache = await caches.open(CACHE);
  await Promise.all(FILES.map(async (name) => {
    const response = await fetch(name, { cache: 'no-cache' });
    if (!response.ok) throw new Error(`${name}: HTTP ${response.status}`);
    const bytes = await response.clone().arrayBuffer();
    const want = BUILD.files[name];
    if (bytes.byteLength !== want.bytes || hex(await crypto.subtle.digest('SHA-256', bytes)) !== want.sha256) {
      throw new Error(`${name} is not the file of this build`);
    }
    await cache.put(name, response);
  }));
}

self.addEventListener('install', (event) => {
  if (FILES.length > 0) event.waitUntil(keepBuild());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith('helixir-') && name !== CACHE) await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

// The page's word: the player takes the new build.
self.addEventListener('message', (event) => {
  if (event.data === 'take') self.skipWaiting();
});

// The build's own files from the cache (the folder itself is index.html); anything else as usual.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || FILES.length === 0) return;
  const url = new URL(request.url);
  const scope = new URL(self.registration.scope);
  if (url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return;
  let name = decodeURIComponent(url.pathname.slice(scope.pathname.length));
  if (name === '' && request.mode === 'navigate') name = 'index.html';
  if (!FILES.includes(name)) return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    const kept = await cache.match(name);
    return kept || fetch(request);
  })());
});
