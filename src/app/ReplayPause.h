#pragma once
#include <SDL.h>

// The pause menu of a replay being watched: the game's own pause menu over the frame on the
// screen, run outside the game so that the recorded game goes on exactly where it stopped.
namespace replaypause
{
enum Choice { RESUME, QUIT_TO_TITLE, QUIT_GAME };

// Runs until the watcher resumes (Start, or B on "Resume"), chooses a quit, or closes the window
// (QUIT_GAME). Leaves the screen showing the paused frame.
Choice run(SDL_Surface* screen);
} // namespace replaypause
