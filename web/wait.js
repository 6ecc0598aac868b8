// The program's waits in the page (SDL_Delay, through web/sdl12/src/Wait.cpp). The game waits
// a millisecond at a time until its next frame is due. Emscripten's own sleep waits with
// setTimeout, and browsers stretch a timeout to at least 4 ms once timeouts have nested five
// deep, which a chain of such waits always has: each frame then came up to 4 ms after the
// game's clock had it due, and, as the game counts its next frame from the moment it ran, fewer
// frames a second than on the desktop. Here each wait sets its timeout from a message's task,
// where that nesting starts again from none, so the timeout is as long as asked.
//
// A page being left cannot wait for timeouts: Module.helixirWakeNow() ends the wait going on at
// once (the program runs on until its next wait) and says whether there was one. Each wait is
// ended once, whichever comes first.
mergeInto(LibraryManager.library, {
  $helixirWaiter: { channel: null, next: null, wake: null },
  helixir_wait__deps: ['$safeSetTimeout', '$helixirWaiter'],
  helixir_wait__postset: 'Module["helixirWakeNow"] = function () {\n' +
    '  var wake = helixirWaiter.wake;\n' +
    '  if (!wake) return false;\n' +
    '  wake();\n' +
    '  return true;\n' +
    '};',
  helixir_wait: function (ms) {
    Asyncify.handleSleep(function (wakeUp) {
      var waiter = helixirWaiter;
      if (!waiter.channel) {
        waiter.channel = new MessageChannel();
        waiter.channel.port1.onmessage = function () {
          var next = waiter.next;
          waiter.next = null;
          if (next) next();
        };
      }
      var wake = function () {
        if (waiter.wake !== wake) return; // ended already
        waiter.wake = null;
        waiter.next = null;
        wakeUp();
      };
      waiter.wake = wake;
      waiter.next = function () {
        safeSetTimeout(wake, ms);
      };
      waiter.channel.port2.postMessage(0);
    });
  },
});
