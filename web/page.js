// The page around the game: the download of the game's files, the picture's size, the touch
// controls, the focus, the sound button, the Replays panel, the verdict of a verified replay, and
// the page kept for offline play (sw.js) with its updates offered between games. It makes the
// Module object that Emscripten's script (helixir.js, which it loads once the files are in) fills
// in.
//
// What it shares with web/startup.js, which runs inside helixir.js:
//   set here, called there:   Module.environment (the game's environment variables),
//                             Module.onWaitingForOtherTab(waiting), Module.onStorageProblem(why, words),
//                             Module.onReplayChosen(mode, name)
//   set there, called here:   Module.newestReplays(count), Module.openReplay(mode, name, bytes)
//                             (each returns a promise)
//   set here, for web/world.js: Module.focusGame(gained), Module.tell(text)
//   exported by the program:  Module._helixir_page_button(button, down), Module._helixir_page_focus(gained),
//                             Module._helixir_page_mute(on)
//   called by the program:    Module.onScreen(id) (a screen entered), Module.onVolume(volume, most),
//                             Module.onNameEntry(open)
//                             (and Module.onGameStarted, Module.onGameOver, set by web/world.js)
'use strict';
// Written by web/make-web.sh: each downloaded file's size in bytes and SHA-256, which the page
// checks before the game starts. Empty here: a page laid out by hand checks nothing.
const BUILD = {};
(function () {
  const canvas = document.getElementById('canvas');
  const status = document.getElementById('status');
  const gameWidth = 320, gameHeight = 240;
  // The game's screens (src/engine/StateIds.h): between games the page may offer a new version.
  const SCREEN_TITLE = 1, SCREEN_GAME = 3, SCREEN_CREDITS = 4;

  // Phones and tablets get the controls on the screen.
  const touch = window.matchMedia('(pointer: coarse)').matches || 'ontouchstart' in window;
  if (touch) document.body.classList.add('touch');

  // The room the picture has: the window, less what the touch controls need beside or below it.
  function room() {
    const width = window.innerWidth, height = window.innerHeight;
    if (!touch) return { width, height };
    if (height >= width) return { width, height: height - Math.max(200, height * 0.36) };
    return { width: width - 2 * Math.max(130, width * 0.18), height };
  }

  // The largest whole scale that fits the room, counted in the screen's own pixels so that
  // every game pixel is the same number of them; in a room smaller than the game's 320 x 240,
  // the picture shrinks to fit rather than lose its edges.
  function scaleFor(width, height) {
    const ratio = window.devicePixelRatio || 1;
    const across = width * ratio / gameWidth, down = height * ratio / gameHeight;
    const whole = Math.min(Math.floor(across), Math.floor(down));
    return whole >= 1 ? whole : Math.max(0.1, Math.min(across, down));
  }
  // On a desktop the buttons at the top stay off the picture: in the margins beside or above it
  // where they fit there, else in a strip of their own above it.
  const stage = document.getElementById('stage');
  const tools = document.getElementById('tools');
  const fullscreenButton = document.getElementById('fullscreen');
  const BUTTON_MARGIN = 8;
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const space = room();
    let scale = scaleFor(space.width, space.height);
    let strip = 0;
    if (!touch) {
      // Beside the picture the left buttons stand one above the other; in a strip, side by side.
      const width = gameWidth * scale / ratio, height = gameHeight * scale / ratio;
      const column = Math.max(...Array.from(tools.children, (b) => b.offsetWidth));
      const beside = Math.max(column, fullscreenButton.offsetWidth) + 2 * BUTTON_MARGIN;
      tools.classList.remove('stacked');
      const above = Math.max(tools.offsetHeight, fullscreenButton.offsetHeight) + 2 * BUTTON_MARGIN;
      if ((space.width - width) / 2 >= beside) {
        tools.classList.add('stacked');
      } else if ((space.height - height) / 2 < above) {
        strip = above;
        scale = scaleFor(space.width, space.height - strip);
      }
    }
    stage.style.top = strip ? strip + 'px' : '';
    canvas.style.width = (gameWidth * scale / ratio) + 'px';
    canvas.style.height = (gameHeight * scale / ratio) + 'px';
  }
  window.addEventListener('resize', fit);
  fit();

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else if (document.documentElement.requestFullscreen) {
      document.documentElement.requestFullscreen().catch(() => {});
    }
  }
  fullscreenButton.addEventListener('click', function (e) {
    e.currentTarget.blur();
    toggleFullscreen();
  });
  // Alt+Enter, as on the desktop; the game does not see that Enter.
  let altEnter = false;
  window.addEventListener('keydown', (e) => {
    if (e.key !== 'Enter' || !e.altKey) return;
    e.preventDefault();
    e.stopPropagation();
    altEnter = true;
    if (!e.repeat) toggleFullscreen();
  }, true);
  window.addEventListener('keyup', (e) => {
    if (e.key !== 'Enter' || !altEnter) return;
    e.stopPropagation();
    altEnter = false;
  }, true);

  // The controls press the game's own buttons, whatever keys the player gave them, by the numbers
  // the game gives its buttons (src/input/Controls.h's Flag, the order a replay keeps them in).
  const KEY = { up: 2, down: 3, left: 4, right: 5,
                b: 11, x: 12, start: 0, select: 1, volumeUp: 16, volumeDown: 17 };
  function key(button, down) {
    if (typeof Module._helixir_page_button === 'function' && Module.calledRun) Module._helixir_page_button(button, down ? 1 : 0);
  }

  // A button is held while any finger that began on it stays down.
  function button(id, code) {
    const element = document.getElementById(id);
    const fingers = new Set();
    function update() {
      const held = fingers.size > 0;
      if (held !== element.classList.contains('held')) {
        element.classList.toggle('held', held);
        key(code, held);
      }
    }
    element.addEventListener('touchstart', (e) => {
      e.preventDefault();
      for (const t of e.changedTouches) fingers.add(t.identifier);
      update();
    }, { passive: false });
    const lift = (e) => {
      if (e.cancelable) e.preventDefault(); // a touchcancel cannot be, and Chromium says so
      for (const t of e.changedTouches) fingers.delete(t.identifier);
      update();
    };
    element.addEventListener('touchend', lift, { passive: false });
    element.addEventListener('touchcancel', lift, { passive: false });
    // A screen reader's activation arrives as a click (a finger's touch never does: its
    // touchstart is taken above): a short press.
    element.addEventListener('click', () => tap(code));
  }
  function tap(code) {
    key(code, true);
    setTimeout(() => key(code, false), 150);
  }
  button('key-b', KEY.b);
  button('key-x', KEY.x);
  button('key-start', KEY.start);
  button('key-select', KEY.select);
  button('key-volume-up', KEY.volumeUp);
  button('key-volume-down', KEY.volumeDown);

  // The pad follows the finger that began on it, as a stick would: eight directions around a
  // small dead centre, a diagonal holding two arrows.
  (function () {
    const pad = document.getElementById('dpad');
    const parts = { up: pad.querySelector('.up'), down: pad.querySelector('.down'),
                    left: pad.querySelector('.left'), right: pad.querySelector('.right') };
    let finger = null;
    let held = new Set();
    function hold(wanted) {
      for (const name of held) if (!wanted.has(name)) { key(KEY[name], false); parts[name].classList.remove('held'); }
      for (const name of wanted) if (!held.has(name)) { key(KEY[name], true); parts[name].classList.add('held'); }
      held = wanted;
    }
    function aim(t) {
      const box = pad.getBoundingClientRect();
      const dx = t.clientX - (box.left + box.width / 2);
      const dy = t.clientY - (box.top + box.height / 2);
      const wanted = new Set();
      if (Math.hypot(dx, dy) >= box.width * 0.12) {
        const sector = Math.round(Math.atan2(dy, dx) / (Math.PI / 4)); // 0 right, 2 down, -2 up
        if (sector === 0 || sector === 1 || sector === -1) wanted.add('right');
        if (sector === 4 || sector === -4 || sector === 3 || sector === -3) wanted.add('left');
        if (sector === 1 || sector === 2 || sector === 3) wanted.add('down');
        if (sector === -1 || sector === -2 || sector === -3) wanted.add('up');
      }
      hold(wanted);
    }
    function find(list) {
      for (const t of list) if (t.identifier === finger) return t;
      return null;
    }
    pad.addEventListener('touchstart', (e) => {
      e.preventDefault();
      if (finger === null) {
        finger = e.changedTouches[0].identifier;
        aim(e.changedTouches[0]);
      }
    }, { passive: false });
    pad.addEventListener('touchmove', (e) => {
      e.preventDefault();
      const t = find(e.changedTouches);
      if (t) aim(t);
    }, { passive: false });
    const lift = (e) => {
      if (e.cancelable) e.preventDefault();
      if (find(e.changedTouches)) {
        finger = null;
        hold(new Set());
      }
    };
    pad.addEventListener('touchend', lift, { passive: false });
    pad.addEventListener('touchcancel', lift, { passive: false });
    for (const name of Object.keys(parts)) parts[name].addEventListener('click', () => tap(KEY[name]));
  })();

  const notice = document.getElementById('notice');

  // The replays panel: every replay kept here, newest first, each downloaded under its own name (to be
  // proven with helixir --verify on a desktop), and a replay file of the player's to watch or to
  // verify here. While it is open the game has lost the focus (a game in play pauses) and the
  // keys stay in the panel.
  const panel = document.getElementById('replays');
  const list = document.getElementById('replay-list');
  const picker = document.getElementById('replay-file');
  const problem = document.getElementById('replay-problem');
  let links = [];
  function focusGame(gained) {
    if (typeof Module._helixir_page_focus === 'function' && Module.calledRun) Module._helixir_page_focus(gained ? 1 : 0);
  }
  // (A tab waiting for another reads them from the browser's storage, so the list comes later.)
  async function listReplays() {
    const kept = typeof Module.newestReplays === 'function' ? await Module.newestReplays(Infinity) : [];
    links.forEach((url) => URL.revokeObjectURL(url));
    links = [];
    list.replaceChildren(...kept.map((replay) => {
      const item = document.createElement('li');
      const link = document.createElement('a');
      link.href = URL.createObjectURL(new Blob([replay.bytes], { type: 'application/octet-stream' }));
      link.download = replay.name;
      link.textContent = replay.name;
      links.push(link.href);
      item.append(link);
      return item;
    }));
    document.getElementById('replay-none').hidden = kept.length > 0;
  }
  function openPanel() {
    listReplays();
    problem.textContent = '';
    panel.hidden = false;
    focusGame(false);
  }
  function closePanel() {
    panel.hidden = true;
    focusGame(true);
  }
  const replaysButton = document.getElementById('replays-button');
  replaysButton.addEventListener('click', () => {
    replaysButton.blur();
    if (panel.hidden) openPanel(); else closePanel();
  });
  document.getElementById('replays-close').addEventListener('click', closePanel);
  // The window hears a key before the game's own listener there does.
  window.addEventListener('keydown', (e) => {
    if (panel.hidden) return;
    e.stopPropagation();
    if (e.key === 'Escape') closePanel();
  }, true);
  window.addEventListener('keyup', (e) => {
    if (!panel.hidden) e.stopPropagation();
  }, true);
  picker.addEventListener('change', () => {
    const chosen = picker.files.length > 0;
    document.getElementById('replay-watch').disabled = !chosen;
    document.getElementById('replay-verify').disabled = !chosen;
    problem.textContent = '';
  });
  function openChosen(mode) {
    const file = picker.files[0];
    if (!file || typeof Module.openReplay !== 'function') return;
    file.arrayBuffer().then((buffer) => Module.openReplay(mode, file.name, new Uint8Array(buffer))).then((said) => {
      problem.textContent = said;
    }, (error) => {
      problem.textContent = `The file could not be read: ${error && error.message || error}`;
    });
  }
  document.getElementById('replay-watch').addEventListener('click', () => openChosen('watch'));
  document.getElementById('replay-verify').addEventListener('click', () => openChosen('verify'));

  // A run that verifies a chosen replay: what the program says, and its verdict by its exit status
  // (0 verified, 1 not verified, 2 not readable).
  const verdict = document.getElementById('verdict');
  const verdictText = document.getElementById('verdict-text');
  let verifying = false;
  let verifyingName = '';
  function say(text) {
    if (verifying) verdictText.textContent += `${text}\n`;
  }
  document.getElementById('verdict-play').addEventListener('click', () => location.reload());

  window.Module = {
    environment: window.helixirEnvironment,
    onWaitingForOtherTab: function (waiting) {
      const words = document.createElement('span');
      words.textContent = 'The game is open in another tab: it starts here when that tab is closed.';
      if (waiting) notice.replaceChildren(words); else notice.replaceChildren();
    },
    // Said once, over the picture's top until the player's first touch, click or key: that the
    // browser refuses storage, or the words startup.js gives (the site's data cleared meanwhile).
    onStorageProblem: function (why, said) {
      const words = document.createElement('span');
      words.textContent = said || 'This browser does not let the page store files: scores and settings will not be kept.';
      notice.replaceChildren(words);
      const clear = () => {
        notice.replaceChildren();
        ['touchstart', 'mousedown', 'keydown'].forEach((type) => window.removeEventListener(type, clear, true));
      };
      ['touchstart', 'mousedown', 'keydown'].forEach((type) => window.addEventListener(type, clear, true));
    },
    onReplayChosen: function (mode, name) {
      if (mode !== 'verify') return;
      verifying = true;
      verifyingName = name;
      document.getElementById('verdict-what').textContent = `Verifying ${name}...`;
      verdict.hidden = false;
    },
    canvas: canvas,
    print: function (text) { console.log(text); say(text); },
    printErr: function (text) { console.warn(text); say(text); },
    setStatus: function (text) { status.textContent = text; },
    onRuntimeInitialized: function () {
      status.textContent = '';
      loading.hidden = true;
      started = true;
      setMuted(muted);
    },
    onAbort: function (what) {
      if (started) {
        status.textContent = 'The game stopped: ' + what;
      } else {
        showProblem(`The game could not start in this browser (${what}).`,
          'A browser of the last few years is needed (WebAssembly); if this one is, try again.');
      }
    },
    onScreen: screenEntered,
    onNameEntry: nameEntryOpen,
    onVolume: showVolume,
    // For web/world.js: the game's focus while its panel is open, and a line of its news.
    focusGame: focusGame,
    tell: function (text) {
      const words = document.createElement('span');
      words.textContent = text;
      notice.replaceChildren(words);
      setTimeout(() => { if (notice.firstChild === words) notice.replaceChildren(); }, 10000);
    },
    onExit: function (code) {
      if (verifying) {
        const what = document.getElementById('verdict-what');
        what.textContent = `${verifyingName}: ${code === 0 ? 'verified' : code === 1 ? 'not verified' : 'cannot be verified'}`;
        verdict.classList.add(code === 0 ? 'verified' : 'refuted');
        verdict.dataset.status = String(code);
        return;
      }
      status.textContent = 'The game has ended. Reload the page to play again.';
    },
  };

  // The download: helixir.wasm and helixir.data, both fetched here with one bar for the two, and
  // checked against the sizes and hashes make-web.sh wrote above (a cut or damaged file is said,
  // with a retry, rather than left to hang the page); then helixir.js, which starts the game
  // from them.
  const loading = document.getElementById('loading');
  const loadWords = document.getElementById('load-words');
  const loadBar = document.getElementById('load-bar');
  const problemBox = document.getElementById('problem');
  let started = false;
  const SERVE_ADVICE = 'Serve this folder over http, for instance with <code>./play.sh --web</code> from the game\'s ' +
    'sources, or <code>python3 -m http.server</code> in this folder, and open the address it prints.';
  const FOLDER_ADVICE = 'The page\'s folder must be on the server whole (index.html, page.js, helixir.js, ' +
    'helixir.wasm, helixir.data, sw.js, manifest.webmanifest and icons/), copied as binary files.';
  function showProblem(what, advice, retry = true) {
    loading.hidden = true;
    document.getElementById('problem-what').textContent = what;
    document.getElementById('problem-do').innerHTML = advice;
    document.getElementById('problem-retry').hidden = !retry;
    problemBox.hidden = false;
    console.warn(`helixir: ${what}`);
  }
  class LoadProblem extends Error {
    constructor(what, advice) {
      super(what);
      this.advice = advice;
    }
  }
  const hex = (buffer) => Array.from(new Uint8Array(buffer), (b) => b.toString(16).padStart(2, '0')).join('');

  async function download(name, fresh, progress) {
    const expected = BUILD.files && BUILD.files[name];
    let response;
    try {
      response = await fetch(name, { cache: fresh ? 'reload' : 'default' });
    } catch (error) {
      throw new LoadProblem(`${name} could not be fetched: the network or the server did not answer.`,
        'Check the connection and try again.');
    }
    if (!response.ok) {
      throw new LoadProblem(`${name} could not be fetched: the server answered ${response.status} ${response.statusText}.`,
        response.status === 404 ? FOLDER_ADVICE : 'Try again; if it stays so, the server needs looking at.');
    }
    const type = response.headers.get('Content-Type') || '';
    if (name.endsWith('.wasm') && !/^application\/wasm\b/.test(type)) {
      // The page reads the bytes itself, so the game plays; a host may still want to know.
      console.warn(`helixir: ${name} was served as "${type}"; application/wasm is its type`);
    }
    const length = Number(response.headers.get('Content-Length')) || 0;
    const total = expected ? expected.bytes : length;
    const chunks = [];
    let got = 0;
    try {
      const reader = response.body.getReader();
      for (;;) {
        const { done, value } = await reader.read();
        if (done) break;
        chunks.push(value);
        got += value.length;
        progress(got, total);
      }
    } catch (error) {
      throw new LoadProblem(`The download of ${name} broke off after ${got} of ${total || 'its'} bytes.`,
        'Check the connection and try again.');
    }
    if (length && got < length) {
      throw new LoadProblem(`The download of ${name} broke off after ${got} of ${length} bytes.`,
        'Check the connection and try again.');
    }
    const bytes = new Uint8Array(got);
    let at = 0;
    for (const chunk of chunks) {
      bytes.set(chunk, at);
      at += chunk.length;
    }
    if (expected && got !== expected.bytes) {
      throw new LoadProblem(got < expected.bytes
        ? `${name} arrived cut short: ${got} of its ${expected.bytes} bytes.`
        : `${name} arrived with ${got} bytes where this page's is ${expected.bytes}: it is not the file built with this page.`,
      `Try again; if it stays so, copy the page's folder to the server again. ${FOLDER_ADVICE}`);
    }
    // The hash needs a secure page (https, or this machine); elsewhere the size alone is checked.
    if (expected && expected.sha256 && window.crypto && crypto.subtle) {
      const sum = hex(await crypto.subtle.digest('SHA-256', bytes));
      if (sum !== expected.sha256) {
        throw new LoadProblem(`${name} arrived damaged: its content is not the file built with this page.`,
          `Try again; if it stays so, copy the page's folder to the server again. ${FOLDER_ADVICE}`);
      }
    }
    return bytes.buffer;
  }

  async function load(fresh) {
    problemBox.hidden = true;
    loading.hidden = false;
    loadWords.textContent = 'Loading the game...';
    loadBar.removeAttribute('value');
    if (location.protocol === 'file:') {
      showProblem('This page was opened as a file: a browser runs the game only from a web server.',
        SERVE_ADVICE, false);
      return;
    }
    const names = ['helixir.wasm', 'helixir.data'];
    const seen = { 'helixir.wasm': [0, 0], 'helixir.data': [0, 0] };
    const progress = (name) => (got, total) => {
      seen[name] = [got, total];
      const [have, all] = names.reduce(([h, a], n) => [h + seen[n][0], a + seen[n][1]], [0, 0]);
      const complete = names.every((n) => seen[n][1] > 0);
      if (complete && all > 0) {
        loadBar.value = Math.min(1, have / all);
        loadWords.textContent = `Loading the game... ${Math.floor(100 * Math.min(1, have / all))} % ` +
          `(${(have / 1048576).toFixed(1)} of ${(all / 1048576).toFixed(1)} MB)`;
      } else {
        loadWords.textContent = `Loading the game... ${(have / 1048576).toFixed(1)} MB`;
      }
    };
    let wasm, data;
    try {
      [wasm, data] = await Promise.all(names.map((name) => download(name, fresh, progress(name))));
    } catch (error) {
      if (error instanceof LoadProblem) showProblem(error.message, error.advice);
      else showProblem(`The game's files could not be loaded (${error && error.message || error}).`, 'Try again.');
      return;
    }
    loadWords.textContent = 'Starting the game...';
    Module.wasmBinary = wasm;
    Module.getPreloadedPackage = function () {
      const handed = data;
      data = null;
      return handed;
    };
    const script = document.createElement('script');
    script.src = 'helixir.js';
    script.onerror = () => showProblem('helixir.js could not be loaded from the server.', FOLDER_ADVICE);
    script.onload = () => keepForOffline();
    document.body.append(script);
  }
  document.getElementById('problem-retry').addEventListener('click', () => load(true));

  // The sound button: the game plays on, silently; the choice is kept for the next visit.
  const muteButton = document.getElementById('mute');
  let muted = false;
  try {
    muted = localStorage.getItem('helixir-muted') === '1';
  } catch (e) {
    muted = false;
  }
  function setMuted(on) {
    muted = on;
    muteButton.textContent = on ? 'Sound: off' : 'Sound: on';
    muteButton.setAttribute('aria-pressed', String(on));
    if (typeof Module._helixir_page_mute === 'function' && started) Module._helixir_page_mute(on ? 1 : 0);
    try {
      localStorage.setItem('helixir-muted', on ? '1' : '0');
    } catch (e) {
      // kept for this visit only
    }
  }
  setMuted(muted);
  muteButton.addEventListener('click', (e) => {
    e.currentTarget.blur();
    setMuted(!muted);
    showVolume(volume, volumeMost, true);
  });

  // The volume, shown while the volume buttons change it (and for a moment after).
  const volumeBox = document.getElementById('volume');
  let volume = -1, volumeMost = 128, volumeHide = null;
  function showVolume(level, most, always = false) {
    const changed = volume >= 0 && level !== volume;
    volume = level;
    volumeMost = most;
    if (!changed && !always) return; // the first value is the one the game starts with
    const share = level >= 0 ? Math.round(100 * level / most) : 0;
    document.getElementById('volume-words').textContent =
      muted ? `Sound off (volume ${share} %)` : `Volume ${share} %`;
    document.getElementById('volume-level').style.width = `${share}%`;
    volumeBox.hidden = false;
    clearTimeout(volumeHide);
    volumeHide = setTimeout(() => { volumeBox.hidden = true; }, 1500);
  }

  // A tab left in the middle of a name entry keeps the score under the letters chosen so far
  // (startup.js), but the player most likely meant to finish it: the browser asks first.
  let naming = false;
  function nameEntryOpen(open) {
    naming = open;
  }
  window.addEventListener('beforeunload', (event) => {
    if (!naming) return;
    event.preventDefault();
    event.returnValue = ''; // browsers that still want it set
  });

  // Which screen the game shows: a new version is offered on the title and the credits only,
  // never during a game or its name entry; the first game asks the browser to keep the
  // player's files.
  let screen = 0;
  let askedToKeep = false;
  function screenEntered(id) {
    screen = id;
    if (id === SCREEN_GAME && !askedToKeep) {
      askedToKeep = true;
      keepFiles();
    }
    if (id === SCREEN_TITLE) checkForUpdate();
    offerUpdate();
  }
  function keepFiles() {
    if (!navigator.storage || typeof navigator.storage.persist !== 'function') return;
    navigator.storage.persisted().then((kept) => kept || navigator.storage.persist()).catch(() => {});
  }

  // The page kept for offline play: sw.js keeps this build's files, and fetches a later build in
  // the background; it waits until the player takes it between games.
  let registration = null;
  let lastCheck = Date.now();
  const CHECK_EVERY_MS = 60 * 60 * 1000;
  function keepForOffline() {
    if (!('serviceWorker' in navigator) || !window.isSecureContext || !BUILD.files) return;
    navigator.serviceWorker.register('sw.js').then((found) => {
      registration = found;
      const watch = (worker) => {
        if (!worker) return;
        worker.addEventListener('statechange', () => offerUpdate());
      };
      watch(found.installing);
      found.addEventListener('updatefound', () => watch(found.installing));
      offerUpdate();
    }, (error) => console.warn(`helixir: the page is not kept for offline play (${error && error.message || error})`));
  }
  function checkForUpdate() {
    if (!registration || Date.now() - lastCheck < CHECK_EVERY_MS) return;
    lastCheck = Date.now();
    registration.update().catch(() => {}); // offline: the next check tries again
  }
  const updateBox = document.getElementById('update');
  function offerUpdate() {
    // A waiting worker is a new build only where this page is already kept by an older one.
    const ready = registration !== null && registration.waiting !== null && navigator.serviceWorker.controller !== null;
    updateBox.hidden = !(ready && (screen === SCREEN_TITLE || screen === SCREEN_CREDITS));
  }
  document.getElementById('update-take').addEventListener('click', () => {
    if (!registration || !registration.waiting) return;
    navigator.serviceWorker.addEventListener('controllerchange', () => location.reload());
    registration.waiting.postMessage('take');
  });

  load(false);
})();
