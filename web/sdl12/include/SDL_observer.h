// Not SDL's: what this layer tells a program that watches it draw (the golden screens' visit,
// tests/web/golden/, which reads where text lands as the desktop's golden test does). Each call
// that is set is made when the layer does that thing; none is set unless the program asks.
#ifndef HELIXIR_WEB_SDL12_OBSERVER_H
#define HELIXIR_WEB_SDL12_OBSERVER_H

#include "SDL.h"

namespace sdl12
{
struct SDL_Observer {
    // A text surface made by TTF_RenderText_Solid.
    void (*textRendered)(SDL_Surface* text);
    // A blit that succeeded; drawn is the clipped rectangle it drew into (null if not asked for).
    void (*blitted)(SDL_Surface* src, SDL_Surface* dst, const SDL_Rect* drawn);
    // A surface about to be freed for good.
    void (*freed)(SDL_Surface* surface);
    // The screen about to be shown (SDL_Flip of the video surface).
    void (*flipped)(SDL_Surface* screen);
};

// Watches with this observer from now on (kept, not copied); null watches no more.
void SDL_SetObserver(const SDL_Observer* observer);
} // namespace sdl12

#endif
