#pragma once
#include <SDL.h>
#include <cstdint>
#include <cstring>
#include <type_traits>

// Raw pixel stores for loops that write many pixels: the depth is chosen once per loop rather
// than once per pixel. A store writes the low bytes of the value, as many as a pixel has.
namespace PixelAccess
{

// SDL's own locking condition: a pixel offset or any of SDL_HWSURFACE, SDL_ASYNCBLIT, SDL_RLEACCEL.
inline bool mustLock(const SDL_Surface* surface)
{
    return surface->offset != 0 || (surface->flags & (SDL_HWSURFACE | SDL_ASYNCBLIT | SDL_RLEACCEL)) != 0;
}

// Aligned: p is a multiple of the pixel's size (see withBytesPerPixel). Only then can a 32-bit
// ARM without unaligned access store the pixel in one instruction instead of calling memcpy.
template <int Bpp, bool Aligned = false> inline void store(Uint8* p, Uint32 pixel)
{
    if constexpr (Bpp == 1) {
        *p = static_cast<Uint8>(pixel);
    } else if constexpr (Bpp == 2) {
        const Uint16 v = static_cast<Uint16>(pixel);
        if constexpr (Aligned) {
            std::memcpy(__builtin_assume_aligned(p, 2), &v, 2);
        } else {
            std::memcpy(p, &v, 2);
        }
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
    } else if constexpr (Aligned) {
        std::memcpy(__builtin_assume_aligned(p, 4), &pixel, 4);
    } else {
        std::memcpy(p, &pixel, 4);
    }
}

// Reads an aligned 2- or 4-byte pixel (p a multiple of its size), as store writes it.
template <int Bpp> inline Uint32 load(const Uint8* p)
{
    static_assert(Bpp == 2 || Bpp == 4, "whole-word pixels only");
    if constexpr (Bpp == 2) {
        Uint16 v;
        std::memcpy(&v, __builtin_assume_aligned(p, 2), 2);
        return v;
    } else {
        Uint32 v;
        std::memcpy(&v, __builtin_assume_aligned(p, 4), 4);
        return v;
    }
}

// A surface's clip rectangle as edges, for loops that draw runs of pixels into it.
struct ClipEdges {
    int left;
    int top;
    int right; // one past the last column inside
    int bottom;

    explicit ClipEdges(const SDL_Rect& clip)
        : left(clip.x), top(clip.y), right(clip.x + clip.w), bottom(clip.y + clip.h)
    {
    }

    // The columns [from, to) of a run of `length` pixels from (x, y) that lie inside; false when
    // none does.
    bool clipRun(int x, int y, int length, int& from, int& to) const
    {
        if (y < top || y >= bottom) {
            return false;
        }
        from = x > left ? x : left;
        to = x + length < right ? x + length : right;
        return from < to;
    }
};

// A surface's bytes per pixel as a type: `value` is the count; `aligned` says that the pixels and
// the pitch are multiples of it, so that every pixel is aligned to its size.
template <int Bpp, bool Aligned> struct Depth {
    static constexpr int value = Bpp;
    static constexpr bool aligned = Aligned;
};

// Calls body(Depth<n, aligned>{}) with n the surface's bytes per pixel (1 to 4).
template <typename Body> inline void withBytesPerPixel(const SDL_Surface* surface, Body&& body)
{
    const auto address = reinterpret_cast<std::uintptr_t>(surface->pixels);
    switch (surface->format->BytesPerPixel) {
    case 1: body(Depth<1, true>{}); break;
    case 2:
        if (address % 2 == 0 && surface->pitch % 2 == 0) {
            body(Depth<2, true>{});
        } else {
            body(Depth<2, false>{});
        }
        break;
    case 3: body(Depth<3, false>{}); break;
    default:
        if (address % 4 == 0 && surface->pitch % 4 == 0) {
            body(Depth<4, true>{});
        } else {
            body(Depth<4, false>{});
        }
        break;
    }
}

} // namespace PixelAccess
