#pragma once
#include <SDL.h>

// Maps red, green and blue to a surface's pixel value exactly as SDL_MapRGB does, without its
// per-call cost (sdl12-compat rebuilds the pixel format on every SDL_MapRGB call). Truecolour
// formats are mapped from the format's losses, shifts and alpha mask; palettised formats fall
// back to SDL_MapRGB. Made once per drawing call, not per pixel.
class PixelMapper
{
  public:
    explicit PixelMapper(const SDL_PixelFormat* format);

    Uint32 map(Uint8 r, Uint8 g, Uint8 b) const
    {
        if (palettised) {
            return SDL_MapRGB(const_cast<SDL_PixelFormat*>(format), r, g, b);
        }
        return (static_cast<Uint32>(r >> rLoss) << rShift) | (static_cast<Uint32>(g >> gLoss) << gShift) |
               (static_cast<Uint32>(b >> bLoss) << bShift) | aMask;
    }

  private:
    const SDL_PixelFormat* format;
    bool palettised;
    Uint8 rLoss, gLoss, bLoss;
    Uint8 rShift, gShift, bShift;
    Uint32 aMask;
};
