// The world table from the page: the server that serves the page keeps a table of every player's
// games, each proven by its replay (docs/world-table.md). Nothing is sent before the player says
// yes once ("Send your scores to the world table at HOST?"); the answer is kept. Then a ticket is
// asked for when a game starts and the game's replay sent at its game over with the name entered
// for it, through an outbox kept in the browser that is sent again at the next visit and after the
// next game until the server has it. The World panel shows the table; each entry can be watched
// here or downloaded.
//
// What it shares with page.js and startup.js:
//   called by the program:   Module.onGameStarted(game), Module.onGameOver(game, name, score, path)
//   set by startup.js:       Module.readGameFile(path), Module.openReplay(mode, name, bytes)
//   set by page.js:          Module.focusGame(gained), Module.tell(text) (a line in the page's notice)
'use strict';
(function () {
  const API = new URL('api/', document.baseURI);
  const HOST = location.host || location.hostname;
  const CONSENT = 'helixir-world-consent';
  const KEY = 'helixir-world-key';
  const HERE = 'helixir-world-here';
  const TRIES_OF_STATUS = 40; // a second apart: a queue a minute deep still gives the rank
  const RETRY_AFTER_MS = 60 * 1000;

  const button = document.getElementById('world-button');
  const panel = document.getElementById('world');
  const ask = document.getElementById('world-ask');
  let available = false;

  function remembered(name) {
    try { return localStorage.getItem(name); } catch (e) { return null; }
  }
  function remember(name, value) {
    try { localStorage.setItem(name, value); } catch (e) { /* the choice holds for this visit */ }
  }
  function hex(bytes) {
    return Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
  }
  // The player's key: 32 random bytes made once and kept; only its hash leaves the server's door.
  function playerKey(fresh) {
    let key = fresh ? null : remembered(KEY);
    if (!key || !/^[0-9a-f]{64}$/.test(key)) {
      key = hex(crypto.getRandomValues(new Uint8Array(32)));
      remember(KEY, key);
    }
    return key;
  }
  function say(text) {
    if (typeof Module.tell === 'function') Module.tell(text);
  }

  // The outbox: the games waiting to be sent, in the browser's storage until the server has them.
  const outbox = (function () {
    let opened = null;
    function open() {
      if (!opened) {
        opened = new Promise((resolve, reject) => {
          const request = indexedDB.open('helixir-world', 1);
          request.onupgradeneeded = () => request.result.createObjectStore('outbox', { keyPath: 'made' });
          request.onsuccess = () => resolve(request.result);
          request.onerror = () => reject(request.error);
        });
      }
      return opened;
    }
    async function run(mode, work) {
      const db = await open();
      return new Promise((resolve, reject) => {
        const done = db.transaction('outbox', mode);
        const result = work(done.objectStore('outbox'));
        done.oncomplete = () => resolve(result && 'result' in result ? result.result : undefined);
        done.onerror = () => reject(done.error);
        done.onabort = () => reject(done.error);
      });
    }
    return {
      put: (item) => run('readwrite', (store) => store.put(item)),
      remove: (made) => run('readwrite', (store) => store.delete(made)),
      all: () => run('readonly', (store) => store.getAll()),
    };
  })();

  // One request to the table: the answer's status and its JSON (null when it has none). A network
  // failure throws.
  async function call(path, options) {
    const answer = await fetch(new URL(path, API), Object.assign({ cache: 'no-store' }, options));
    let body = null;
    try { body = await answer.json(); } catch (e) { body = null; }
    return { status: answer.status, body, retryAfter: Number(answer.headers.get('Retry-After')) || 0 };
  }

  // Tickets, one per game, asked for when it starts.
  const tickets = new Map();
  function gameStarted(game) {
    if (!available || remembered(CONSENT) === 'no') return;
    tickets.set(game, call('tickets', { method: 'POST' }).then(
      (answer) => (answer.status === 201 && answer.body ? answer.body.ticket : ''), () => ''));
  }

  let sending = null;
  let waitUntil = 0;
  // Sends what the outbox holds, oldest first; a 5xx or no network leaves the rest for later.
  function flush() {
    if (!available || remembered(CONSENT) !== 'yes') return Promise.resolve();
    if (!sending) sending = flushAll().finally(() => { sending = null; });
    return sending;
  }
  async function flushAll() {
    if (Date.now() < waitUntil) return;
    let items;
    try { items = await outbox.all(); } catch (e) { return; }
    items.sort((a, b) => a.made - b.made);
    for (const item of items) {
      if (!(await sendOne(item))) return;
    }
  }
  async function sendOne(item, freshKey) {
    let answer;
    try {
      answer = await call('submissions', {
        method: 'POST',
        headers: Object.assign({
          'Content-Type': 'application/octet-stream',
          Authorization: `Bearer ${playerKey(freshKey)}`,
          'X-Helixir-Name': item.name,
        }, item.ticket ? { 'X-Helixir-Ticket': item.ticket } : {}),
        body: item.bytes,
      });
    } catch (e) {
      return false; // offline: the outbox keeps it
    }
    if (answer.status === 409 && answer.body && answer.body.error === 'tag-taken' && !freshKey) {
      return sendOne(item, true);
    }
    if (answer.status >= 500 || answer.status === 429) {
      if (answer.retryAfter) waitUntil = Date.now() + answer.retryAfter * 1000;
      else if (answer.status === 429) waitUntil = Date.now() + RETRY_AFTER_MS;
      return false;
    }
    await outbox.remove(item.made).catch(() => {});
    if (answer.status === 202 && answer.body) {
      followUp(answer.body.status, item);
    } else {
      const why = answer.body && answer.body.message ? answer.body.message : `the answer was ${answer.status}`;
      say(`The world table did not take your ${item.score}: ${why}`);
    }
    return true;
  }
  // Once the replay is proven, its place: said on the page, not on the game's screen.
  async function followUp(status, item) {
    for (let tries = 0; tries < TRIES_OF_STATUS; ++tries) {
      await new Promise((resolve) => setTimeout(resolve, 1000));
      let answer;
      try { answer = await call(status.replace(/^\/?api\//, '')); } catch (e) { continue; }
      const state = answer.body && answer.body.state;
      if (state === 'pending') continue;
      if (state === 'proven' && answer.body.rank) {
        say(`Your score is #${answer.body.rank} on the world table${answer.body.live ? ', played live' : ''}.`);
      } else if (state === 'refuted' || state === 'refused') {
        say(`The world table could not prove your ${item.score}: ${answer.body.verdict || state}`);
      }
      return;
    }
  }

  // The question, asked once, at the first game over with something to send.
  let asking = null;
  function consent() {
    const known = remembered(CONSENT);
    if (known) return Promise.resolve(known === 'yes');
    if (!asking) {
      asking = new Promise((resolve) => {
        document.getElementById('world-ask-host').textContent = HOST;
        ask.hidden = false;
        const answer = (yes) => {
          ask.hidden = true;
          remember(CONSENT, yes ? 'yes' : 'no');
          asking = null;
          resolve(yes);
        };
        document.getElementById('world-ask-yes').onclick = () => answer(true);
        document.getElementById('world-ask-no').onclick = () => answer(false);
      });
    }
    return asking;
  }

  // A game whose score opened no name entry goes under the last name entered, as the desktop's
  // does; before any name was ever entered, it is not sent.
  const NAME = 'helixir-world-name';
  let saidNoName = false;
  async function gameOver(game, given, score, path) {
    const ticket = tickets.has(game) ? await tickets.get(game) : '';
    tickets.delete(game);
    if (/^[A-Z]{3}$/.test(given)) remember(NAME, given);
    const name = remembered(NAME);
    if (!available || typeof Module.readGameFile !== 'function') return;
    if (!name) {
      if (!saidNoName && remembered(CONSENT) !== 'no') {
        saidNoName = true;
        say('This game was not sent to the world table: it goes under the name of your first high score.');
      }
      return;
    }
    const bytes = Module.readGameFile(path);
    if (!bytes) return;
    if (!(await consent())) return;
    try {
      await outbox.put({ made: Date.now(), name, score, ticket, bytes });
    } catch (e) {
      say('The world table will not get this game: the browser does not let the page store it.');
      return;
    }
    flush();
  }

  // The panel: the table of the season chosen (the current one first), live games alone if asked.
  const rows = document.getElementById('world-list');
  const seasonChoice = document.getElementById('world-season');
  const liveOnly = document.getElementById('world-live');
  const words = document.getElementById('world-words');
  const CHARACTERS = { Speed: 'Speed', Poison: 'Poison', Strength: 'Strength' };
  async function showTable() {
    words.textContent = 'Asking the world table...';
    const query = new URLSearchParams({ top: '50' });
    if (seasonChoice.value) query.set('rules', seasonChoice.value);
    if (liveOnly.checked) query.set('live', '1');
    let answer;
    try { answer = await call(`table?${query}`); } catch (e) { answer = null; }
    if (!answer || answer.status !== 200 || !answer.body) {
      words.textContent = 'The world table cannot be reached now.';
      rows.replaceChildren();
      return;
    }
    const entries = answer.body.entries || [];
    words.textContent = entries.length ? '' : 'No game on this table yet.';
    rows.replaceChildren(...entries.map((entry) => {
      const item = document.createElement('li');
      item.value = entry.rank;
      const who = document.createElement('span');
      who.textContent = `${entry.name}#${entry.tag} ${entry.score} ${CHARACTERS[entry.character] || ''}` +
        `${entry.live ? ' (live)' : ''}`;
      const watch = document.createElement('button');
      watch.type = 'button';
      watch.textContent = 'Watch';
      watch.addEventListener('click', () => watchEntry(entry));
      const download = document.createElement('a');
      download.href = new URL(`replays/${entry.id}.hxr`, API).href;
      download.download = `${entry.name}-${entry.tag}-${entry.score}.hxr`;
      download.textContent = 'Download';
      item.append(who, ' ', watch, ' ', download);
      return item;
    }));
  }
  async function watchEntry(entry) {
    try {
      const answer = await fetch(new URL(`replays/${entry.id}.hxr`, API));
      if (!answer.ok) throw new Error(`the answer was ${answer.status}`);
      const bytes = new Uint8Array(await answer.arrayBuffer());
      words.textContent = await Module.openReplay('watch', `${entry.name}-${entry.tag}-${entry.score}.hxr`, bytes);
    } catch (e) {
      words.textContent = `The replay could not be fetched: ${e && e.message || e}`;
    }
  }
  async function listSeasons() {
    let answer;
    try { answer = await call('seasons'); } catch (e) { return; }
    if (answer.status !== 200 || !answer.body) return;
    seasonChoice.replaceChildren(...(answer.body.seasons || []).map((season) => {
      const option = document.createElement('option');
      option.value = season.rules;
      option.textContent = season.current ? `This season (rules ${season.rules})` :
        `An older season (rules ${season.rules}), kept`;
      option.selected = !!season.current;
      return option;
    }));
  }
  function openPanel() {
    panel.hidden = false;
    if (typeof Module.focusGame === 'function') Module.focusGame(false);
    listSeasons().then(showTable);
  }
  function closePanel() {
    panel.hidden = true;
    if (typeof Module.focusGame === 'function') Module.focusGame(true);
  }
  button.addEventListener('click', () => {
    button.blur();
    if (panel.hidden) openPanel(); else closePanel();
  });
  document.getElementById('world-close').addEventListener('click', closePanel);
  seasonChoice.addEventListener('change', showTable);
  liveOnly.addEventListener('change', showTable);
  window.addEventListener('keydown', (e) => {
    if (panel.hidden) return;
    e.stopPropagation();
    if (e.key === 'Escape' && !panel.hidden) closePanel();
  }, true);
  window.addEventListener('keyup', (e) => {
    if (!panel.hidden) e.stopPropagation();
  }, true);

  Module.onGameStarted = gameStarted;
  Module.onGameOver = (game, name, score, path) => { gameOver(game, name, score, path); };

  // A table is there only where the server that serves the page keeps one: helixir-server says
  // so in the page's Server-Timing header, which is remembered for the visits the service worker
  // answers from its cache. A page served by anything else asks for no table, shows no World
  // button and sends nothing.
  function servedByTable() {
    try {
      const visit = performance.getEntriesByType('navigation')[0];
      if (visit && (visit.serverTiming || []).some((entry) => entry.name === 'helixir-world')) {
        remember(HERE, 'yes');
        return true;
      }
    } catch (e) { /* an older browser: what was remembered */ }
    return remembered(HERE) === 'yes';
  }
  if (!servedByTable()) return;
  call('seasons').then((answer) => {
    if (answer.status !== 200 || !answer.body || !Array.isArray(answer.body.seasons)) return;
    available = true;
    button.hidden = false;
    flush();
  }, () => {});
  window.addEventListener('online', () => flush());
})();
