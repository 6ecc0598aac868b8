// The game's files in the page. The shipped data (font, images, sounds, music, credits.crd and
// the first score table) comes packed in helixir.data at /. The player's own files live in the
// home folder, kept in the browser's IndexedDB: the game plays in ~/.local/share/helixir, as the
// desktop's launcher sets it up (the shipped items linked in, a copy of the shipped table made
// once), and its settings are ~/.config/helixir/settings.ini. What the game writes there is
// stored after each save, and when the page is hidden or left.
(function () {
  var HOME = '/home/web_user';
  var WORK = HOME + '/.local/share/helixir';
  var SHIPPED = ['font', 'images', 'sounds', 'music', 'credits.crd'];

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

  // Before the data is there: the home folder from IndexedDB.
  function loadHome() {
    IDBFS.getLocalSet = storedEntries;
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
    SHIPPED.forEach(function (item) {
      var from = '/' + item;
      var to = WORK + '/' + item;
      if (!FS.analyzePath(from).exists) return;
      var there = FS.analyzePath(to, true);
      if (there.exists) return; // the player's own, or a link of this start
      FS.symlink(from, to);
    });
    if (!FS.analyzePath(WORK + '/scores.txt').exists && FS.analyzePath('/scores.txt').exists) {
      FS.writeFile(WORK + '/scores.txt', FS.readFile('/scores.txt'));
    }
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
    addOnExit(store);
  });
})();
