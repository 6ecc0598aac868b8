#pragma once

#include <SDL.h>

// What differs between the handheld and a desktop, around SDL's start and end.
namespace Platform
{

// Before SDL starts. Desktop: a window scaled 3x with crisp nearest-neighbour pixels and
// gamepads in SDL's game-controller layout, each only where the user's environment does not
// already say otherwise.
void prepareEnvironment();

// After the video mode is set. Desktop: the window title, and a lost connection to the X
// display ends the program with status 1 and the reason on standard error instead of
// Xlib's exit, which crashes while the audio thread runs.
void afterVideoMode(const char* caption);

// Starts SDL's audio on its own, so that a machine without a working sound device still runs
// the game, silently. Returns whether audio started.
bool startAudio();

// Desktop: whether the game's window is minimised (nothing of it can be seen). Always false
// on the handheld.
bool windowMinimised();

// Desktop, before SDL starts: the window's size as a multiple of the screen. With keepUsers,
// a scale the user's environment already sets wins.
void setWindowScale(int scale, bool keepUsers);

// Desktop, after the video mode is set: fullscreen on or off. Does nothing on the handheld.
void setFullscreen(SDL_Surface* screen, bool on);

// Desktop: whether the screen is fullscreen now.
bool isFullscreen(const SDL_Surface* screen);

// At the very end, with the option r: back to the console's menu program. Returns only when
// that program could not be started.
void returnToMenu();

} // namespace Platform
