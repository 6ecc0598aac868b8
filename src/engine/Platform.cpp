#include "engine/Platform.h"

#include <SDL.h>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <utility>

#ifdef __EMSCRIPTEN__
#include "core/data/AtomicFile.h"

#include <emscripten.h>

// web/store.js: stores a file of the player's, or a folder, in the page's IndexedDB.
extern "C" int helixir_keep(const char* path);
#endif

#ifndef HELIXIR_HANDHELD
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>

namespace
{

// Xlib's types by their shape only: the game does not build against the X headers, it finds
// the library SDL has already loaded.
struct XDisplay;
using XIOErrorHandler = int (*)(XDisplay*);
using XSetIOErrorHandlerFunction = XIOErrorHandler (*)(XIOErrorHandler);
using XDisplayStringFunction = char* (*)(XDisplay*);

XDisplayStringFunction displayName = nullptr;
std::function<void()> keepWhenDisplayLost;

// Xlib calls this when the connection to the X server is gone (the window's client killed,
// the server ended). Xlib's own handler calls exit(), whose clean-up unloads libraries while
// SDL's audio thread is still mixing into them: a crash. Nothing the game keeps needs that
// clean-up (a save is complete on disk when it returns), so the process ends here at once,
// audio thread and all, with the reason on standard error, once what the game must keep (a
// score at its name entry) is kept.
int displayLost(XDisplay* display)
{
    const int reason = errno;
    const char* name = displayName ? displayName(display) : std::getenv("DISPLAY");
    std::fflush(stdout);
    if (reason != 0 && reason != EAGAIN) {
        std::fprintf(stderr, "Lost the connection to the X display \"%s\": %s\n", name ? name : "",
                     std::strerror(reason));
    } else {
        std::fprintf(stderr, "Lost the connection to the X display \"%s\"\n", name ? name : "");
    }
    if (keepWhenDisplayLost) {
        keepWhenDisplayLost();
        std::fflush(stdout);
    }
    _exit(1);
}

// When SDL draws through X, replaces Xlib's handler of a lost connection by displayLost. The
// handle stays open: libX11 must not go away while it holds the handler. Nothing happens
// when X is not in use (libX11 not loaded).
void watchDisplayConnection()
{
#ifdef __EMSCRIPTEN__
    return; // a browser has no X display, and no library to look up at run time
#endif
    void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!x11) {
        return;
    }
    auto setHandler = reinterpret_cast<XSetIOErrorHandlerFunction>(dlsym(x11, "XSetIOErrorHandler"));
    displayName = reinterpret_cast<XDisplayStringFunction>(dlsym(x11, "XDisplayString"));
    if (setHandler) {
        setHandler(displayLost);
    }
}

} // namespace
#endif

namespace
{
// Async-signal-safe: passes the hang-up on as the signal whose handling SDL already does.
void forwardHangUp(int)
{
    ::kill(::getpid(), SIGTERM);
}
} // namespace

namespace Platform
{

void prepareEnvironment()
{
#ifndef HELIXIR_HANDHELD
    // The last argument 0 keeps whatever the user set.
    setenv("SDL12COMPAT_WINDOW_SCALING", "3", 0);
    setenv("SDL12COMPAT_SCALE_METHOD", "nearest", 0);
    setenv("SDL12COMPAT_USE_GAME_CONTROLLERS", "1", 0);
#endif
#ifdef __EMSCRIPTEN__
    // The page's files are in memory and lost with it: each one saved is stored in the browser.
    AtomicFile::setKeeper([](const std::string& path) { return helixir_keep(path.c_str()); });
#endif
}

bool hasDisplay()
{
#ifndef HELIXIR_HANDHELD
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    if (chosen && *chosen) {
        return true; // the player's choice, the tests' dummy driver included
    }
    char driver[64] = "";
    if (!SDL_VideoDriverName(driver, sizeof driver)) {
        return true;
    }
    return std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0;
#else
    return true;
#endif
}

void endOnHangUpLikeTerm()
{
    struct sigaction current;
    if (::sigaction(SIGHUP, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) {
        return;
    }
    struct sigaction forward;
    std::memset(&forward, 0, sizeof forward);
    forward.sa_handler = forwardHangUp;
    sigemptyset(&forward.sa_mask);
    forward.sa_flags = SA_RESTART;
    ::sigaction(SIGHUP, &forward, nullptr);
}

void whenDisplayLost(std::function<void()> keep)
{
#ifndef HELIXIR_HANDHELD
    keepWhenDisplayLost = std::move(keep);
#else
    (void)keep;
#endif
}

void afterVideoMode(const char* caption)
{
#ifndef HELIXIR_HANDHELD
    SDL_WM_SetCaption(caption, caption);
    watchDisplayConnection();
#else
    (void)caption;
#endif
}

bool startAudio()
{
    return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

bool windowMinimised()
{
#ifndef HELIXIR_HANDHELD
    return (SDL_GetAppState() & SDL_APPACTIVE) == 0;
#else
    return false;
#endif
}

void screenEntered(int id)
{
#ifdef __EMSCRIPTEN__
    // clang-format off
    EM_ASM({ if (typeof Module.onScreen === 'function') Module.onScreen($0); }, id);
    // clang-format on
#else
    (void)id;
#endif
}

void nameEntry(bool open)
{
#ifdef __EMSCRIPTEN__
    // clang-format off
    EM_ASM({ if (typeof Module.onNameEntry === 'function') Module.onNameEntry($0 !== 0); }, open ? 1 : 0);
    // clang-format on
#else
    (void)open;
#endif
}

void gameStarted(int game)
{
#ifdef __EMSCRIPTEN__
    // clang-format off
    EM_ASM({ if (typeof Module.onGameStarted === 'function') Module.onGameStarted($0); }, game);
    // clang-format on
#else
    (void)game;
#endif
}

void gameOver(int game, const std::string& name, std::uint32_t score, const std::string& replayPath)
{
#ifdef __EMSCRIPTEN__
    // clang-format off
    EM_ASM({
        if (typeof Module.onGameOver === 'function') {
            Module.onGameOver($0, UTF8ToString($1), $2 >>> 0, UTF8ToString($3));
        }
    }, game, name.c_str(), score, replayPath.c_str());
    // clang-format on
#else
    (void)game;
    (void)name;
    (void)score;
    (void)replayPath;
#endif
}

void setWindowScale(int scale, bool keepUsers)
{
#ifndef HELIXIR_HANDHELD
    setenv("SDL12COMPAT_WINDOW_SCALING", std::to_string(scale).c_str(), keepUsers ? 0 : 1);
#else
    (void)scale;
    (void)keepUsers;
#endif
}

double fittingScale(double scale, int width, int height, int desktopWidth, int desktopHeight)
{
    if (desktopWidth <= 0 || desktopHeight <= 0 || width <= 0 || height <= 0) {
        return scale;
    }
    const int roomHeight = desktopHeight - WINDOW_FRAME_HEIGHT;
    if (scale * width <= desktopWidth && scale * height <= roomHeight) {
        return scale;
    }
    const int fits = std::min(desktopWidth / width, roomHeight / height);
    return std::max(1, fits);
}

void fitWindowScale(int width, int height)
{
#if !defined(HELIXIR_HANDHELD) && !defined(__EMSCRIPTEN__)
    // (The handheld's screen is the game's size; in a browser the page scales the canvas.)
    // Only sdl12-compat scales the window (it calls itself 1.2.50 and later; SDL 1.2 itself
    // stopped at 1.2.15).
    const SDL_version* linked = SDL_Linked_Version();
    const char* setting = std::getenv("SDL12COMPAT_WINDOW_SCALING");
    const SDL_VideoInfo* desktop = SDL_GetVideoInfo();
    if (!linked || linked->patch < 50 || !setting || !desktop) {
        return;
    }
    const std::string given = setting;
    char* end = nullptr;
    const double scale = std::strtod(given.c_str(), &end);
    if (end == given.c_str() || !(scale > 0)) {
        return; // sdl12-compat's own business
    }
    const double fitted = fittingScale(scale, width, height, desktop->current_w, desktop->current_h);
    if (fitted < scale) {
        const int whole = static_cast<int>(fitted);
        setenv("SDL12COMPAT_WINDOW_SCALING", std::to_string(whole).c_str(), 1);
        std::fprintf(stderr, "The window at scale %s does not fit the %dx%d desktop: scale %d instead\n",
                     given.c_str(), desktop->current_w, desktop->current_h, whole);
    }
#else
    (void)width;
    (void)height;
#endif
}

void setFullscreen(SDL_Surface* screen, bool on)
{
#ifndef HELIXIR_HANDHELD
    if (screen && isFullscreen(screen) != on) {
        SDL_WM_ToggleFullScreen(screen);
    }
#else
    (void)screen;
    (void)on;
#endif
}

bool isFullscreen(const SDL_Surface* screen)
{
    return screen && (screen->flags & SDL_FULLSCREEN) != 0;
}

void returnToMenu()
{
    // Fixed paths only; nothing from the outside reaches these calls.
    if (chdir("/usr/gp2x") == 0) {
        execl("/usr/gp2x/gp2xmenu", "/usr/gp2x/gp2xmenu", static_cast<char*>(nullptr));
    }
}

} // namespace Platform
