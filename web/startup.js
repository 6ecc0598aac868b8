// The game's files in the page. The shipped data (font, images, sounds, music, credits.crd and
// the first score table, with shipped.txt, the list of them) comes packed in helixir.data at /.
// The player's own files live in the home folder, kept in the browser's IndexedDB: the game
// plays in ~/.local/share/helixir, as the desktop's launcher sets it up (the shipped items linked
// in, a copy of the shipped table made once), and its settings are ~/.config/helixir/settings.ini.
//
// The home is read from IndexedDB into memory at the start. After that a file is stored only
// when the game's writer hands it over (web/store.js: each file it saves, once in place, and the
// replays' folder after pruning); the game waits for the store and hears of a refusal as of a
// full or unwritable disk. When the page is left the game's window closes, as on a desktop: a
// name being entered is kept and the settings written, each stored on its way out.
(function () {
  var HOME = '/home/web_user';
  var WORK = HOME + '/.local/share/helixir';
  var REPLAYS = WORK + '/replays';
  // The shipped items of a kind ('link' or 'copy'), from the list packed with the data.
  function shipped(kind) {
    var items = [];
    FS.readFile('/shipped.txt', { encoding: 'utf8' }).split('\n').forEach(function (line) {
      var fields = line.trim().split(/\s+/);
      if (fields[0] && fields[0].charAt(0) !== '#' && fields[1] === kind) items.push(fields[0]);
    });
    return items;
  }

  // The home's records in IndexedDB: one a file or folder, keyed by its full path, { timestamp,
  // mode, contents } for a file and { timestamp, mode } for a folder (as the pages before this
  // one kept them, so the player's files carry over).
  var DB_NAME = HOME;
  var DB_VERSION = 21;
  var STORE = 'FILE_DATA';
  // What a save cut short left beside its file ("scores.txt.tmp42"): never stored, and dropped
  // where an older page stored one.
  var TEMPORARY = /\.tmp[0-9]+(\.[0-9]+)?$/;

  var database = null; // the open connection of a tab that stores
  var storing = false; // this tab stores what the game saves (the tab that plays, with storage)
  var lost = false; // the connection was closed under the page: the whole home is stored again
  var leaving = false; // the page is being left: stores are sent, and not waited for
  var ended = false; // the program has ended
  var broken = {}; // path: true for a record that is no file or folder (see place)

  function say(what) {
    console.warn('helixir: ' + what);
  }
  function describe(error) {
    return String(error && (error.name || error.message) || error);
  }
  // Tells the page; words, when given, say it for the player instead of the page's own.
  function tellPage(why, words) {
    if (Module.onStorageProblem) Module.onStorageProblem(why, words);
  }

  function openDatabase(callback) {
    var request;
    try {
      request = indexedDB.open(DB_NAME, DB_VERSION);
    } catch (e) {
      callback(e);
      return;
    }
    var created = false;
    request.onupgradeneeded = function (event) {
      created = event.oldVersion === 0;
      var db = request.result;
      var store = db.objectStoreNames.contains(STORE) ? request.transaction.objectStore(STORE)
        : db.createObjectStore(STORE);
      if (!store.indexNames.contains('timestamp')) store.createIndex('timestamp', 'timestamp', { unique: false });
    };
    request.onsuccess = function () {
      callback(null, request.result, created);
    };
    request.onerror = function (event) {
      event.preventDefault();
      callback(request.error || new Error('IndexedDB refused'));
    };
  }

  // Every record of the store (or those whose keys lie in range), as { path, record }.
  function readRecords(db, range, callback) {
    var found = [];
    var transaction;
    try {
      transaction = db.transaction([STORE], 'readonly');
      var cursor = transaction.objectStore(STORE).openCursor(range || null);
      cursor.onsuccess = function () {
        var at = cursor.result;
        if (!at) return;
        found.push({ path: at.key, record: at.value });
        at.continue();
      };
    } catch (e) {
      callback(e);
      return;
    }
    transaction.oncomplete = function () {
      callback(null, found);
    };
    transaction.onabort = function () {
      callback(transaction.error || new Error('aborted'));
    };
  }

  function mkdirs(path) {
    var at = '';
    path.split('/').forEach(function (part) {
      if (!part) return;
      at += '/' + part;
      if (!FS.analyzePath(at).exists) FS.mkdir(at);
    });
  }
  function folderOf(path) {
    return path.slice(0, path.lastIndexOf('/')) || '/';
  }

  // The records into the memory's home. A file's folders are made when their own records are
  // missing. A record that is no file or folder (its bytes gone, another type in their place) is
  // what an unreadable file is on the desktop: a folder stands in its place, so the game says it
  // cannot read it and goes on without it (the default table for a broken table); the record is
  // never stored over. One record that cannot be placed is said and left out; the rest load.
  // Returns the temporaries' records, to be dropped.
  function place(records) {
    var stale = [];
    records.forEach(function (item) {
      var path = item.path;
      var record = item.record;
      if (typeof path !== 'string' || path.indexOf(HOME + '/') !== 0) return;
      if (TEMPORARY.test(path)) {
        stale.push(path);
        return;
      }
      try {
        if (record && typeof record === 'object' && FS.isDir(record.mode)) {
          mkdirs(path);
        } else if (record && typeof record === 'object' && FS.isFile(record.mode) &&
                   ArrayBuffer.isView(record.contents)) {
          mkdirs(folderOf(path));
          var bytes = record.contents;
          FS.writeFile(path, new Uint8Array(bytes.buffer, bytes.byteOffset, bytes.byteLength));
          if (record.timestamp instanceof Date) FS.utime(path, record.timestamp.getTime(), record.timestamp.getTime());
        } else {
          mkdirs(path);
          broken[path] = true;
        }
      } catch (e) {
        say(path + ' could not be read from the browser\'s storage: ' + describe(e));
      }
    });
    return stale;
  }

  function fileRecord(path, stat) {
    return { timestamp: stat.mtime, mode: stat.mode, contents: FS.readFile(path) };
  }

  // Every file and folder of the home as records to store (not the links to the shipped data,
  // nor stand-ins, nor temporaries).
  function homeRecords() {
    var records = [];
    var check = [HOME];
    while (check.length) {
      var folder = check.pop();
      FS.readdir(folder).forEach(function (name) {
        if (name === '.' || name === '..') return;
        var path = folder + '/' + name;
        var stat = FS.lstat(path);
        if (FS.isLink(stat.mode) || broken[path] || TEMPORARY.test(path)) return;
        if (FS.isDir(stat.mode)) {
          check.push(path);
          records.push({ path: path, record: { timestamp: stat.mtime, mode: stat.mode } });
        } else if (FS.isFile(stat.mode)) {
          records.push({ path: path, record: fileRecord(path, stat) });
        }
      });
    }
    return records;
  }

  // The connection, opened again where it was closed under the page (the site's data cleared in
  // the browser): then the whole home is stored first, as the store may have been emptied.
  function connection(callback) {
    if (database) {
      callback(null, database);
      return;
    }
    openDatabase(function (error, db) {
      if (error) {
        callback(error);
        return;
      }
      watch(db);
      if (!lost) {
        callback(null, db);
        return;
      }
      var records;
      try {
        records = homeRecords();
      } catch (e) {
        callback(e);
        return;
      }
      write(db, records, [], null, function (failure) {
        if (failure) {
          callback(failure);
          return;
        }
        lost = false;
        tellPage('stored-again', 'This site\'s data was cleared in the browser: the game has stored its files again.');
        callback(null, db);
      });
    });
  }
  function watch(db) {
    database = db;
    // The browser closes the connection when the site's data is cleared.
    // The clearing goes on for a moment after: the home is stored again once it can be, and
    // failing that at the next save.
    db.onclose = function () {
      if (database === db) database = null;
      lost = true;
      say('the site\'s stored data was cleared in the browser: the home is stored again');
      var tries = [200, 1000, 3000];
      var again = function () {
        if (!lost) return;
        connection(function (error) {
          if (!error) return;
          if (tries.length) {
            setTimeout(again, tries.shift());
            return;
          }
          say('the home cannot be stored again now: ' + describe(error));
          tellPage('cleared', 'This site\'s data was cleared in the browser, and the page cannot store files now: ' +
            'scores and settings will not be kept until it can.');
        });
      };
      setTimeout(again, tries.shift());
    };
    // Another page wants the store changed (a newer build): this one lets it, and opens it again
    // when it next stores.
    db.onversionchange = function () {
      db.close();
      if (database === db) database = null;
    };
  }

  // One transaction: the records put, the paths removed, and in the folder `trim` the records of
  // what it no longer holds removed. done(error) once it is on the disk; while the page is being
  // left, as soon as it is sent (the browser finishes it on its own).
  function write(db, records, removals, trim, done) {
    var answered = false;
    var answer = function (error) {
      if (answered) return;
      answered = true;
      done(error);
    };
    var transaction;
    try {
      transaction = db.transaction([STORE], 'readwrite');
      var store = transaction.objectStore(STORE);
      records.forEach(function (item) {
        store.put(item.record, item.path);
      });
      removals.forEach(function (path) {
        store.delete(path);
      });
      if (trim) {
        var prefix = trim.folder + '/';
        var keys = store.openKeyCursor(IDBKeyRange.bound(prefix, prefix + '\uffff'));
        keys.onsuccess = function () {
          var at = keys.result;
          if (!at) {
            if (transaction.commit) transaction.commit();
            return;
          }
          var name = at.key.slice(prefix.length);
          if (name.indexOf('/') < 0 && trim.names.indexOf(name) < 0) store.delete(at.key);
          at.continue();
        };
      } else if (transaction.commit) {
        // Sent now, so a page closed right after keeps it.
        transaction.commit();
      }
    } catch (e) {
      if (transaction) {
        try {
          transaction.abort();
        } catch (ignored) { /* ended already */ }
      }
      answer(e);
      return;
    }
    transaction.oncomplete = function () {
      answer(null);
    };
    transaction.onabort = function () {
      answer(transaction.error || new Error('aborted'));
    };
    if (leaving) answer(null);
  }

  // The game's writer hands over a path (web/store.js; absolute, or in the game's folder): the
  // file stored as it is now, a removed file's record removed, a folder's records of what it no
  // longer holds removed. done(refusal): null once stored, 'full' when the browser has no room
  // left for the site, else 'refused'.
  Module.helixirKeep = function (given, done) {
    var path = PATH.normalize(given.charAt(0) === '/' ? given : FS.cwd() + '/' + given);
    if (!storing || path.indexOf(HOME + '/') !== 0 || TEMPORARY.test(path)) {
      done(null);
      return;
    }
    var records = [];
    var removals = [];
    var trim = null;
    try {
      var stat = FS.analyzePath(path).exists ? FS.lstat(path) : null;
      if (!stat) {
        removals.push(path);
      } else if (FS.isFile(stat.mode)) {
        records.push({ path: path, record: fileRecord(path, stat) });
      } else if (FS.isDir(stat.mode)) {
        trim = { folder: path, names: FS.readdir(path) };
      }
    } catch (e) {
      say(path + ' could not be read to be stored: ' + describe(e));
      done('refused');
      return;
    }
    connection(function (error, db) {
      if (error) {
        finish(error);
        return;
      }
      write(db, records, removals, trim, finish);
    });
    function finish(error) {
      if (!error) {
        done(null);
        return;
      }
      say(path + ' was not stored: ' + describe(error));
      done(error.name === 'QuotaExceededError' ? 'full' : 'refused');
    }
  };

  // Before the data is there: the home folder from IndexedDB. A tab that stores keeps the
  // connection; a replay's run reads the player's settings and stores nothing.
  function loadHome(stores, loaded) {
    mkdirs(HOME);
    openDatabase(function (error, db) {
      if (error) {
        say('scores and settings will not be kept in this browser: ' + describe(error));
        tellPage('refused');
        loaded();
        return;
      }
      readRecords(db, null, function (failure, records) {
        if (failure) {
          say('scores and settings will not be kept in this browser: ' + describe(failure));
          tellPage('refused');
          db.close();
          loaded();
          return;
        }
        var stale = place(records);
        if (!stores) {
          db.close();
          loaded();
          return;
        }
        watch(db);
        storing = true;
        if (stale.length) {
          write(db, [], stale, null, function (e) {
            if (e) say('what older saves left behind stays in the browser\'s storage: ' + describe(e));
          });
        }
        loaded();
      });
    });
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
        Module.helixirKeep(WORK + '/' + item, function () {});
      }
    });
    FS.chdir(WORK);
  }

  // A page being left may never run again: the game's window closes, and the game runs at once
  // until it has ended (it keeps a name being entered, writes its settings, each stored on its
  // way), for at most half a second. A wait of the game's for something else (a store) is not
  // ended: what it stores is on its way already.
  var LEAVING_MS = 500;
  function leave() {
    if (!storing || ended || leaving || !Module.calledRun || typeof Module._helixir_page_close !== 'function' ||
        typeof Module.helixirWakeNow !== 'function') return;
    leaving = true;
    try {
      Module._helixir_page_close();
      var until = Date.now() + LEAVING_MS;
      while (!ended && Date.now() < until && Module.helixirWakeNow()) { /* the game runs */ }
    } catch (e) {
      // The program's end (exit) comes this way.
    }
  }
  window.addEventListener('pagehide', leave);
  // A page kept by the browser for the Back button, once left, has no game any more.
  window.addEventListener('pageshow', function (event) {
    if (event.persisted && leaving) location.reload();
  });

  // A file the game wrote (a replay it saved), as bytes, for web/world.js; null when it is gone.
  Module.readGameFile = function (path) {
    try {
      return FS.readFile(path);
    } catch (e) {
      return null;
    }
  };

  // The replays the player keeps, newest first, for the page to offer: a promise of { name,
  // bytes } each. Only the names the game gives its replays ("20261216-203015-00412.hxr"). A tab
  // that waits for another reads them from the browser's storage.
  var REPLAY_NAME = /^[0-9]{8}-[0-9]{6}-[0-9]{5,}(-[0-9]+)?\.hxr$/;
  var homeHere = false;
  Module.newestReplays = function (count) {
    if (homeHere) {
      var names;
      try {
        names = FS.readdir(REPLAYS);
      } catch (e) {
        names = [];
      }
      return Promise.resolve(names.filter(function (name) {
        return REPLAY_NAME.test(name);
      }).sort().reverse().slice(0, count).map(function (name) {
        return { name: name, bytes: FS.readFile(REPLAYS + '/' + name) };
      }));
    }
    return new Promise(function (resolve) {
      openDatabase(function (error, db) {
        if (error) {
          resolve([]);
          return;
        }
        var prefix = REPLAYS + '/';
        readRecords(db, IDBKeyRange.bound(prefix, prefix + '\uffff'), function (failure, records) {
          db.close();
          if (failure) {
            resolve([]);
            return;
          }
          resolve(records.map(function (item) {
            return { name: item.path.slice(prefix.length), record: item.record };
          }).filter(function (item) {
            return REPLAY_NAME.test(item.name) && item.record && ArrayBuffer.isView(item.record.contents);
          }).sort(function (a, b) {
            return a.name < b.name ? 1 : a.name > b.name ? -1 : 0;
          }).slice(0, count).map(function (item) {
            return { name: item.name, bytes: item.record.contents };
          }));
        });
      });
    });
  };

  // A replay file the player chose on the page, to watch (--replay) or to verify (--verify). The
  // game's loop cannot be told to end and start another run, so the page is loaded again and the
  // file handed over: its bytes in an IndexedDB store of their own, under a key of this tab's,
  // and the mode, name and key in the tab's sessionStorage (kept across the reload, gone with the
  // tab). Where IndexedDB is refused, a small file goes in sessionStorage as text. The new start
  // takes it out, writes it to a scratch file outside the home (never stored) and starts the
  // program with the option and that file; what the program says names the player's file. A
  // reload after that plays again. Returns a promise of what went wrong, in words ('' if nothing).
  var HANDED = 'helixir-replay';
  var TAB = 'helixir-tab';
  var HANDOVER_DB = 'helixir-handover';
  var HANDOVER_STORE = 'replays';
  var CHOSEN_FOLDER = '/tmp/helixir';
  var CHOSEN = CHOSEN_FOLDER + '/chosen.hxr';
  var MAX_REPLAY_BYTES = 16 * 1024 * 1024; // what the game reads of a replay at most
  var MAX_TEXT_BYTES = 2 * 1024 * 1024; // what sessionStorage holds of it as text, at least

  function handover(callback) {
    var request;
    try {
      request = indexedDB.open(HANDOVER_DB, 1);
    } catch (e) {
      callback(e);
      return;
    }
    request.onupgradeneeded = function () {
      request.result.createObjectStore(HANDOVER_STORE);
    };
    request.onsuccess = function () {
      callback(null, request.result);
    };
    request.onerror = function (event) {
      event.preventDefault();
      callback(request.error || new Error('IndexedDB refused'));
    };
  }
  function tabKey() {
    var key = sessionStorage.getItem(TAB);
    if (!key) {
      key = String(Date.now()) + '-' + String(Math.random()).slice(2);
      sessionStorage.setItem(TAB, key);
    }
    return key;
  }
  function asText(bytes) {
    var text = '';
    for (var i = 0; i < bytes.length; i += 8192) {
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
    }
    return text;
  }
  Module.openReplay = function (mode, name, bytes) {
    if (mode !== 'watch' && mode !== 'verify') return Promise.resolve('unknown mode');
    if (bytes.length > MAX_REPLAY_BYTES) return Promise.resolve('The file is too large to be a replay.');
    var refused = function (error) {
      return 'The browser would not hold the file for the page: ' + describe(error);
    };
    return new Promise(function (resolve) {
      var key;
      try {
        key = tabKey();
      } catch (e) {
        resolve(refused(e));
        return;
      }
      handover(function (error, db) {
        if (error) {
          // Without IndexedDB: as text in sessionStorage, which holds a few megabytes.
          if (bytes.length > MAX_TEXT_BYTES) {
            resolve(refused(error));
            return;
          }
          try {
            sessionStorage.setItem(HANDED, JSON.stringify({ mode: mode, name: String(name), bytes: asText(bytes) }));
          } catch (e) {
            resolve(refused(e));
            return;
          }
          resolve('');
          location.reload();
          return;
        }
        try {
          var transaction = db.transaction([HANDOVER_STORE], 'readwrite');
          transaction.objectStore(HANDOVER_STORE).put({ bytes: bytes, time: new Date() }, key);
          transaction.oncomplete = function () {
            db.close();
            try {
              sessionStorage.setItem(HANDED, JSON.stringify({ mode: mode, name: String(name), key: key }));
            } catch (e) {
              resolve(refused(e));
              return;
            }
            resolve('');
            location.reload();
          };
          transaction.onabort = function () {
            db.close();
            resolve(refused(transaction.error));
          };
        } catch (e) {
          db.close();
          resolve(refused(e));
        }
      });
    });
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
  if (!chosen || (chosen.mode !== 'watch' && chosen.mode !== 'verify') ||
      !(typeof chosen.key === 'string' || (typeof chosen.bytes === 'string' && chosen.bytes.length <= MAX_REPLAY_BYTES))) {
    chosen = null;
  } else {
    chosen.name = String(chosen.name);
    Module.arguments = [chosen.mode === 'watch' ? '--replay' : '--verify', CHOSEN];
    if (Module.onReplayChosen) Module.onReplayChosen(chosen.mode, chosen.name);
    // What the program says of the file names the player's file, not the scratch copy.
    ['print', 'printErr'].forEach(function (name) {
      var own = Module[name];
      if (typeof own !== 'function') return;
      Module[name] = function (text) {
        own(String(text).split(CHOSEN).join(chosen.name));
      };
    });
  }
  // The chosen file's bytes, from where the last start put them.
  function fetchChosen(fetched) {
    if (typeof chosen.bytes === 'string') {
      var bytes = new Uint8Array(chosen.bytes.length);
      for (var i = 0; i < bytes.length; i++) bytes[i] = chosen.bytes.charCodeAt(i) & 0xFF;
      chosen.bytes = bytes;
      fetched();
      return;
    }
    handover(function (error, db) {
      if (error) {
        say('the chosen replay could not be taken over: ' + describe(error));
        fetched();
        return;
      }
      try {
        var transaction = db.transaction([HANDOVER_STORE], 'readwrite');
        var store = transaction.objectStore(HANDOVER_STORE);
        var get = store.get(chosen.key);
        get.onsuccess = function () {
          var found = get.result;
          if (found && ArrayBuffer.isView(found.bytes)) chosen.bytes = found.bytes;
          store.delete(chosen.key);
        };
        transaction.oncomplete = transaction.onabort = function () {
          db.close();
          fetched();
        };
      } catch (e) {
        db.close();
        say('the chosen replay could not be taken over: ' + describe(e));
        fetched();
      }
    });
  }
  function writeChosen() {
    if (!chosen || !ArrayBuffer.isView(chosen.bytes)) return;
    mkdirs(CHOSEN_FOLDER);
    FS.writeFile(CHOSEN, new Uint8Array(chosen.bytes.buffer, chosen.bytes.byteOffset, chosen.bytes.byteLength));
    chosen.bytes = null;
  }

  // Settings the page's owner gives the program's environment (a test fixes the clock's second).
  var environment = Module.environment;

  // One tab of the game at a time per site: each keeps the whole home in memory, so a second one
  // would store over the first's scores. A second tab says so and waits until the first is
  // closed, then starts from what the first stored. A replay's run stores nothing and need not
  // wait.
  function oneTab(start) {
    if (chosen || !navigator.locks || !navigator.locks.request) {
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
    addRunDependency('helixir-home');
    oneTab(function () {
      loadHome(!chosen, function () {
        homeHere = true;
        removeRunDependency('helixir-home');
      });
    });
    if (chosen) {
      addRunDependency('helixir-chosen');
      fetchChosen(function () {
        removeRunDependency('helixir-chosen');
      });
    }
    addOnPreMain(setUpWork);
    addOnPreMain(writeChosen);
    addOnExit(function () {
      ended = true;
    });
  });
})();
