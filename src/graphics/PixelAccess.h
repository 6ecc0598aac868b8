#pragma once
#include <SDL.h>
#include <cstring>
#include <type_traits>

// Raw pixel stores for loops that write many pixels: the depth is chosen once per loop rather
// than once per pixel. A store writes the low bytes of the value, as many as a pixel has.
namespace PixelAccess
{

template <int Bpp> inline void store(Uint8* p, Uint32 pixel)
{
    if constexpr (Bpp == 1) {
        *p = static_cast<Uint8>(pixel);
    } else if constexpr (Bpp == 2) {
        const Uint16 v = static_cast<Uint16>(pixel);
        std::memcpy(p, &v, 2);
    } else if constexpr (Bpp == 3) {
        if constexpr (SDL_BYTEORDER == SDL_BIG_ENDIAN) {
            p[0] = static_cast<Uint8>(pixel >> 16);
            p[1] = static_cast<Uint8>(pixel >> 8);
            p[2] = static_cast<Uint8>(pixel);
        } else {
            p[0] = static_cast<Uint8>(pixel);
            p[1] = static_cast<Uint8>(pixel >> 8);
            p[2] = static_cast<Uint8>(pixel >> 16);
        }
    } else {
        std::memcpy(p, &pixel, 4);
    }
}

// Calls body(std::integral_constant<int, n>{}) with n the surface's bytes per pixel (1 to 4).
template <typename Body> inline void withBytesPerPixel(const SDL_Surface* surface, Body&& body)
{
    switch (surface->format->BytesPerPixel) {
    case 1: body(std::integral_constant<int, 1>{}); break;
    case 2: body(std::integral_constant<int, 2>{}); break;
    case 3: body(std::integral_constant<int, 3>{}); break;
    default: body(std::integral_constant<int, 4>{}); break;
    }
}

} // namespace PixelAccess
