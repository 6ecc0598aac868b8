// The program's one way to keep a file in the page: the game's writer (AtomicFile) hands each
// file it has put in place, and the replays' folder after pruning, to helixir_keep, which waits
// while web/startup.js stores it in IndexedDB (Module.helixirKeep) and returns 0, or the errno
// of a refusal: ENOSPC when the browser has no room left for the site, EIO otherwise.
mergeInto(LibraryManager.library, {
  helixir_keep: function (path) {
    var name = UTF8ToString(path);
    return Asyncify.handleSleep(function (wakeUp) {
      if (typeof Module.helixirKeep !== 'function') {
        wakeUp(0);
        return;
      }
      Module.helixirKeep(name, function (refusal) {
        wakeUp(!refusal ? 0 : refusal === 'full' ? {{{ cDefine('ENOSPC') }}} : {{{ cDefine('EIO') }}});
      });
    });
  },
});
