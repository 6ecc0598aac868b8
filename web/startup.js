// The game's files in the page. The shipped data (font, images, sounds, music, credits.crd and
// the first score table, with shipped.txt, the list of them) comes packed in helixir.data at /. The player's own files live in the
// home folder, kept in the browser's IndexedDB: the game plays in ~/.local/share/helixir, as the
// desktop's launcher sets it up (the shipped items linked in, a copy of the shipped table made
// once), and its settings are ~/.config/helixir/settings.ini. What the game writes there is
// stored after each save, and when the page is hidden or left.
(function () {
  var HOME = '/home/web_user';
  var WORK = HOME + '/.local/share/helixir';
  // The shipped items of a kind ('link' or 'copy'), from the list packed with the data.
  function shipped(kind) {
    var items = [];
    FS.readFile('/shipped.txt', { encoding: 'utf8' }).split('\n').forEach(function (line) {
      var fields = line.trim().split(/\s+/);
      if (fields[0] && fields[0].charAt(0) !== '#' && fields[1] === kind) items.push(fields[0]);
    });
    return items;
  }

  var kept = true; // false once storage has failed: the game plays on without it
  var syncing = false;
  var again = false;

  function storageFailed(why) {
    if (!kept) return;
    kept = false;
    console.warn('helixir: scores and settings will not be kept in this browser: ' + why);
    if (Module.onStorageProblem) Module.onStorageProblem(why);
  }

  // One store at a time; a save made during one is stored right after it.
  function store() {
    if (!kept) return;
    if (syncing) {
      again = true;
      return;
    }
    syncing = true;
    FS.syncfs(false, function (error) {
      syncing = false;
      if (error) {
        storageFailed(String(error && (error.message || error.name) || error));
        return;
      }
      if (again) {
        again = false;
        store();
      }
    });
  }
  var storeSoon = null;
  function storeAfterSave() {
    if (storeSoon === null) {
      storeSoon = setTimeout(function () {
        storeSoon = null;
        store();
      }, 0);
    }
  }
  function isHome(path) {
    return typeof path === 'string' && path.indexOf(HOME + '/') === 0;
  }

  // The links to the shipped data are made anew at each start and never stored: IndexedDB keeps
  // files and folders, and would store a copy of what a link leads to.
  function storedEntries(mount, callback) {
    var entries = {};
    var check = [mount.mountpoint];
    while (check.length) {
      var folder = check.pop();
      var names;
      try {
        names = FS.readdir(folder);
      } catch (e) {
        return callback(e);
      }
      for (var i = 0; i < names.length; i++) {
        if (names[i] === '.' || names[i] === '..') continue;
        var path = PATH.join2(folder, names[i]);
        var stat;
        try {
          stat = FS.lstat(path);
        } catch (e) {
          return callback(e);
        }
        if (FS.isLink(stat.mode)) continue;
        if (broken[path]) {
          entries[path] = { 'timestamp': broken[path] }; // as stored: nothing to store or remove
          continue;
        }
        if (FS.isDir(stat.mode)) check.push(path);
        entries[path] = { 'timestamp': stat.mtime };
      }
    }
    return callback(null, { type: 'local', entries: entries });
  }

  function mkdirs(path) {
    var at = '';
    path.split('/').forEach(function (part) {
      if (!part) return;
      at += '/' + part;
      if (!FS.analyzePath(at).exists) FS.mkdir(at);
    });
  }

  // A stored record that is no file or folder (its bytes gone, another type in their place) is
  // what an unreadable file is on the desktop: a folder stands in its place, so the game says it
  // cannot read it and goes on without it (the default table for a broken table), and the record
  // is left in IndexedDB as it is, never stored over. The rest of the home loads as usual.
  var broken = {}; // path: the record's timestamp
  function usable(entry) {
    if (!entry || typeof entry !== 'object' || !(entry.timestamp instanceof Date)) return false;
    if (FS.isDir(entry.mode)) return true;
    return FS.isFile(entry.mode) && ArrayBuffer.isView(entry.contents);
  }
  var storeLocalEntry = null; // IDBFS's own, set when the home is loaded
  function storeOrStandIn(path, entry, callback) {
    if (usable(entry)) return storeLocalEntry(path, entry, callback);
    try {
      FS.mkdirTree(path);
      broken[path] = entry && entry.timestamp instanceof Date ? entry.timestamp : new Date(0);
    } catch (e) {
      return callback(e);
    }
    return callback(null);
  }

  // Before the data is there: the home folder from IndexedDB.
  function loadHome() {
    IDBFS.getLocalSet = storedEntries;
    storeLocalEntry = IDBFS.storeLocalEntry;
    IDBFS.storeLocalEntry = storeOrStandIn;
    FS.mount(IDBFS, {}, HOME);
    addRunDependency('helixir-home');
    try {
      FS.syncfs(true, function (error) {
        if (error) storageFailed(String(error && (error.message || error.name) || error));
        removeRunDependency('helixir-home');
      });
    } catch (e) {
      storageFailed(String(e && e.message || e));
      removeRunDependency('helixir-home');
    }
  }

  // With the data and the stored files in place, before the game starts: its working folder.
  function setUpWork() {
    mkdirs(WORK);
    shipped('link').forEach(function (item) {
      var from = '/' + item;
      var to = WORK + '/' + item;
      if (!FS.analyzePath(from).exists) return;
      var there = FS.analyzePath(to, true);
      if (there.exists) return; // the player's own, or a link of this start
      FS.symlink(from, to);
    });
    shipped('copy').forEach(function (item) {
      if (!FS.analyzePath(WORK + '/' + item).exists && FS.analyzePath('/' + item).exists) {
        FS.writeFile(WORK + '/' + item, FS.readFile('/' + item));
      }
    });
    FS.chdir(WORK);

    // What the game writes in its home is stored once the write is done: a file closed after
    // writing, a rename (the table, the settings and each replay are written beside and renamed
    // into place), a removal.
    var close = FS.close;
    FS.close = function (stream) {
      var writing = stream && (stream.flags & 3) !== 0 && isHome(stream.path);
      var result = close.apply(this, arguments);
      if (writing) storeAfterSave();
      return result;
    };
    ['rename', 'unlink', 'rmdir', 'mkdir'].forEach(function (name) {
      var original = FS[name];
      FS[name] = function (path) {
        var result = original.apply(this, arguments);
        if (isHome(path)) storeAfterSave();
        return result;
      };
    });
    store();
  }

  // A page being left or hidden may never run again: what is not stored yet is stored now.
  window.addEventListener('pagehide', store);
  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState === 'hidden') store();
  });

  // The replays the player keeps, newest first, for the page to offer: { name, bytes } each. Only
  // the names the game gives its replays ("20261216-203015-00412.hxr").
  var REPLAYS = WORK + '/replays';
  Module.newestReplays = function (count) {
    var names;
    try {
      names = FS.readdir(REPLAYS);
    } catch (e) {
      return [];
    }
    return names.filter(function (name) {
      return /^[0-9]{8}-[0-9]{6}-[0-9]{5,}(-[0-9]+)?\.hxr$/.test(name);
    }).sort().reverse().slice(0, count).map(function (name) {
      return { name: name, bytes: FS.readFile(REPLAYS + '/' + name) };
    });
  };

  // A replay file the player chose on the page, to watch (--replay) or to verify (--verify). The
  // game's loop cannot be told to end and start another run, so the page is loaded again and the
  // file handed over in the tab's sessionStorage (kept across the reload, gone with the tab, and
  // there even where IndexedDB is refused); the new start takes it out, writes it to a scratch
  // file of a fixed name outside the home (never stored) and starts the program with the option
  // and that file. A reload after that plays again.
  var HANDED = 'helixir-replay';
  var CHOSEN_FOLDER = '/tmp/helixir';
  var CHOSEN = CHOSEN_FOLDER + '/chosen.hxr';
  var MAX_REPLAY_BYTES = 16 * 1024 * 1024; // what the game reads of a replay at most
  Module.openReplay = function (mode, name, bytes) {
    if (mode !== 'watch' && mode !== 'verify') return 'unknown mode';
    if (bytes.length > MAX_REPLAY_BYTES) return 'The file is too large to be a replay.';
    var text = '';
    for (var i = 0; i < bytes.length; i += 8192) {
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
    }
    try {
      sessionStorage.setItem(HANDED, JSON.stringify({ mode: mode, name: String(name), bytes: text }));
    } catch (e) {
      return 'The browser would not hold the file for the page: ' + (e && e.name || e);
    }
    location.reload();
    return '';
  };
  var chosen = null;
  try {
    var handed = sessionStorage.getItem(HANDED);
    if (handed !== null) {
      sessionStorage.removeItem(HANDED);
      chosen = JSON.parse(handed);
    }
  } catch (e) {
    chosen = null;
  }
  if (!chosen || (chosen.mode !== 'watch' && chosen.mode !== 'verify') || typeof chosen.bytes !== 'string' ||
      chosen.bytes.length > MAX_REPLAY_BYTES) {
    chosen = null;
  } else {
    Module.arguments = [chosen.mode === 'watch' ? '--replay' : '--verify', CHOSEN];
    if (Module.onReplayChosen) Module.onReplayChosen(chosen.mode, String(chosen.name));
  }
  function writeChosen() {
    if (!chosen) return;
    var bytes = new Uint8Array(chosen.bytes.length);
    for (var i = 0; i < bytes.length; i++) bytes[i] = chosen.bytes.charCodeAt(i) & 0xFF;
    mkdirs(CHOSEN_FOLDER);
    FS.writeFile(CHOSEN, bytes);
    chosen.bytes = null;
  }

  // Settings the page's owner gives the program's environment (a test fixes the clock's second).
  var environment = Module.environment;

  // One tab of the game at a time per site: each stores the whole home folder, so a second one
  // would write over the first's scores. A second tab says so and waits until the first is
  // closed, then starts from what the first stored.
  function oneTab(start) {
    if (!navigator.locks || !navigator.locks.request) {
      start();
      return;
    }
    var forever = function () {
      return new Promise(function () {});
    };
    navigator.locks.request('helixir-game', { ifAvailable: true }, function (lock) {
      if (lock) {
        start();
        return forever();
      }
      if (Module.onWaitingForOtherTab) Module.onWaitingForOtherTab(true);
      navigator.locks.request('helixir-game', function () {
        if (Module.onWaitingForOtherTab) Module.onWaitingForOtherTab(false);
        start();
        return forever();
      });
      return undefined;
    }).catch(function () {
      start(); // locks refused (an opaque origin): play without the guard
    });
  }

  Module.preRun = Module.preRun || [];
  if (typeof Module.preRun === 'function') Module.preRun = [Module.preRun];
  Module.preRun.push(function () {
    if (environment) {
      Object.keys(environment).forEach(function (name) {
        ENV[name] = String(environment[name]);
      });
    }
    addRunDependency('helixir-one-tab');
    oneTab(function () {
      loadHome();
      removeRunDependency('helixir-one-tab');
    });
    addOnPreMain(setUpWork);
    addOnPreMain(writeChosen);
    addOnExit(store);
  });
})();
