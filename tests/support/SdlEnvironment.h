#pragma once
// Helpers for tests that need SDL: the dummy drivers, a 320x240x16 screen and pushed input.
#include "support/SdlInput.h"

#include <SDL.h>
#include <cstdlib>
#include <gtest/gtest.h>

namespace testsupport
{

// Starts SDL video (and joystick and timer) on the dummy drivers for one test.
class SdlVideo
{
  public:
    SdlVideo()
    {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK | SDL_INIT_TIMER) < 0) {
            ADD_FAILURE() << "SDL_Init: " << SDL_GetError();
        }
        screen = SDL_SetVideoMode(320, 240, 16, 0);
        if (!screen) {
            ADD_FAILURE() << "SDL_SetVideoMode: " << SDL_GetError();
        }
    }
    ~SdlVideo() { SDL_Quit(); }
    SdlVideo(const SdlVideo&) = delete;
    SdlVideo& operator=(const SdlVideo&) = delete;

    SDL_Surface* screen = nullptr;
};

// The screen pixel at (x, y) as 8-bit red, green and blue.
inline SDL_Color pixelAt(SDL_Surface* s, int x, int y)
{
    SDL_LockSurface(s);
    Uint32 value = 0;
    const Uint8* p = static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel;
    switch (s->format->BytesPerPixel) {
    case 1: value = *p; break;
    case 2: value = *reinterpret_cast<const Uint16*>(p); break;
    case 4: value = *reinterpret_cast<const Uint32*>(p); break;
    default: value = static_cast<Uint32>(p[0] | (p[1] << 8) | (p[2] << 16)); break;
    }
    SDL_UnlockSurface(s);
    SDL_Color c{};
    SDL_GetRGB(value, s->format, &c.r, &c.g, &c.b);
    return c;
}

} // namespace testsupport
