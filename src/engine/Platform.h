#pragma once

#include <SDL.h>
#include <cstdint>
#include <functional>
#include <string>

// What differs between the handheld and a desktop, around SDL's start and end.
namespace Platform
{

// Before SDL starts. Desktop: a window scaled 3x with crisp nearest-neighbour pixels and
// gamepads in SDL's game-controller layout, each only where the user's environment does not
// already say otherwise. The page: what the game saves is stored in the browser.
void prepareEnvironment();

// Right after SDL has started its video. Desktop: false when SDL fell back to a video driver
// that shows nothing (its off-screen or dummy driver) without the player having chosen one in
// SDL_VIDEODRIVER, as happens without an X or Wayland display; any driver that draws somewhere,
// KMS/DRM on a bare console included, is a display. The handheld always has its screen.
bool hasDisplay();

// Once SDL has started (and installed its handler that turns SIGTERM and SIGINT into a quit
// request): a hang-up (SIGHUP, the terminal that started the game closed) ends the game as
// SIGTERM does, instead of killing it. A hang-up that was set to be ignored (nohup) stays ignored.
void endOnHangUpLikeTerm();

// After the video mode is set. Desktop: the window title, and a lost connection to the X
// display ends the program with status 1 and the reason on standard error instead of
// Xlib's exit, which crashes while the audio thread runs.
void afterVideoMode(const char* caption);

// Desktop: what is done when the connection to the X display is lost, after the reason is said
// and before the program ends (the game keeps a score being entered). Nothing when empty.
void whenDisplayLost(std::function<void()> keep);

// Starts SDL's audio on its own, so that a machine without a working sound device still runs
// the game, silently. Returns whether audio started.
bool startAudio();

// Desktop: whether the game's window is minimised (nothing of it can be seen). Always false
// on the handheld.
bool windowMinimised();

// Desktop, before SDL starts: the window's size as a multiple of the screen. With keepUsers,
// a scale the user's environment already sets wins.
void setWindowScale(int scale, bool keepUsers);

// The room a window needs on the desktop besides its picture: a title bar and a panel.
constexpr int WINDOW_FRAME_HEIGHT = 48;

// The scale at which a width x height screen fits a desktop of desktopWidth x desktopHeight with
// WINDOW_FRAME_HEIGHT to spare: scale itself when it fits, else the largest whole scale that
// does (at least 1). A desktop of unknown size (0) takes any scale.
double fittingScale(double scale, int width, int height, int desktopWidth, int desktopHeight);

// Desktop, after SDL's video has started and before the first video mode is set (while SDL
// still reports the desktop's size as the current mode): a window scale too large for the
// desktop is reduced to the largest that fits, and that is said on standard error.
void fitWindowScale(int width, int height);

// Desktop, after the video mode is set: fullscreen on or off. Does nothing on the handheld.
void setFullscreen(SDL_Surface* screen, bool on);

// Desktop: whether the screen is fullscreen now.
bool isFullscreen(const SDL_Surface* screen);

// A screen (a StateId) has been entered. In the browser the page hears of it (Module.onScreen),
// so that what it offers between games (a new version of the page) never interrupts one.
// Nothing elsewhere.
void screenEntered(int id);

// A name entry begins (true) or ends (false). In the browser the page hears of it
// (Module.onNameEntry) and asks before the tab is left in the middle of one. Nothing elsewhere.
void nameEntry(bool open);

// A game the player started (numbered from 1 in this run), and its end with the replay it was saved
// as and the name entered for it (empty when none was). In the browser the page hears of them
// (Module.onGameStarted, Module.onGameOver) and sends them to a world table if the player agreed.
// Nothing elsewhere.
void gameStarted(int game);
void gameOver(int game, const std::string& name, std::uint32_t score, const std::string& replayPath);

// At the very end, with the option r: back to the console's menu program. Returns only when
// that program could not be started.
void returnToMenu();

} // namespace Platform
