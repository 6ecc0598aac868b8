// The page around the game: the picture's size, the touch controls, the focus, the Replays panel
// and the verdict of a verified replay. It makes the Module object that Emscripten's script
// (helixir.js, loaded after this one) fills in.
//
// What it shares with web/startup.js, which runs inside helixir.js:
//   set here, called there:   Module.environment (the game's environment variables),
//                             Module.onWaitingForOtherTab(waiting), Module.onStorageProblem(why),
//                             Module.onReplayChosen(mode, name)
//   set there, called here:   Module.newestReplays(count), Module.openReplay(mode, name, bytes)
//   exported by the program:  Module._helixir_page_button(button, down), Module._helixir_page_focus(gained)
'use strict';
(function () {
  const canvas = document.getElementById('canvas');
  const status = document.getElementById('status');
  const gameWidth = 320, gameHeight = 240;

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
  // every game pixel is the same number of them.
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const space = room();
    const across = Math.floor(space.width * ratio / gameWidth);
    const down = Math.floor(space.height * ratio / gameHeight);
    const scale = Math.max(1, Math.min(across, down));
    canvas.style.width = (gameWidth * scale / ratio) + 'px';
    canvas.style.height = (gameHeight * scale / ratio) + 'px';
  }
  window.addEventListener('resize', fit);
  fit();

  document.getElementById('fullscreen').addEventListener('click', function (e) {
    e.currentTarget.blur();
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else if (document.documentElement.requestFullscreen) {
      document.documentElement.requestFullscreen();
    }
  });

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
      e.preventDefault();
      for (const t of e.changedTouches) fingers.delete(t.identifier);
      update();
    };
    element.addEventListener('touchend', lift, { passive: false });
    element.addEventListener('touchcancel', lift, { passive: false });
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
      e.preventDefault();
      if (find(e.changedTouches)) {
        finger = null;
        hold(new Set());
      }
    };
    pad.addEventListener('touchend', lift, { passive: false });
    pad.addEventListener('touchcancel', lift, { passive: false });
  })();

  const notice = document.getElementById('notice');

  // The replays panel: the newest replays kept here, each downloaded under its own name (to be
  // proven with helixir --verify on a desktop), and a replay file of the player's to watch or to
  // verify here. While it is open the game has lost the focus (a game in play pauses) and the
  // keys stay in the panel.
  const panel = document.getElementById('replays');
  const list = document.getElementById('replay-list');
  const picker = document.getElementById('replay-file');
  const problem = document.getElementById('replay-problem');
  const SHOWN_REPLAYS = 10;
  let links = [];
  function focusGame(gained) {
    if (typeof Module._helixir_page_focus === 'function' && Module.calledRun) Module._helixir_page_focus(gained ? 1 : 0);
  }
  function listReplays() {
    links.forEach((url) => URL.revokeObjectURL(url));
    links = [];
    const kept = typeof Module.newestReplays === 'function' && Module.calledRun ? Module.newestReplays(SHOWN_REPLAYS) : [];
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
    file.arrayBuffer().then((buffer) => {
      problem.textContent = Module.openReplay(mode, file.name, new Uint8Array(buffer));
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
    // Said once, over the picture's top until the player's first touch, click or key.
    onStorageProblem: function () {
      const words = document.createElement('span');
      words.textContent = 'This browser does not let the page store files: scores and settings will not be kept.';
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
    onRuntimeInitialized: function () { status.textContent = ''; },
    onAbort: function (what) { status.textContent = 'The game stopped: ' + what; },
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
})();
