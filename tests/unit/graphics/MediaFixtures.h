#pragma once
// Small fixtures made by the tests themselves (with support/TempDir.h for a folder): pictures written as BMP
// files, surfaces in chosen pixel formats, and the TrueType font from Debian's fonts-dejavu-core.
#include "graphics/Colour.h"
#include "support/TempDir.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace testmedia
{

constexpr const char* kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A software surface: 16 bits RGB565, 24 bits RGB, 32 bits XRGB or (withAlpha) RGBA.
inline SDL_Surface* makeSurface(int w, int h, int bpp, bool withAlpha = false)
{
    switch (bpp) {
    case 8: return SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 8, 0, 0, 0, 0);
    case 16: return SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 16, 0xF800, 0x07E0, 0x001F, 0);
    case 24: return SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 24, 0xFF0000, 0x00FF00, 0x0000FF, 0);
    default:
        return withAlpha
                   ? SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 32, 0xFF000000, 0x00FF0000, 0x0000FF00,
                                          0x000000FF)
                   : SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0);
    }
}

inline void fill(SDL_Surface* s, const Colour& c)
{
    SDL_FillRect(
        s, nullptr,
        SDL_MapRGB(s->format, static_cast<Uint8>(c.r), static_cast<Uint8>(c.g), static_cast<Uint8>(c.b)));
}

// Writes a w x h picture, pixel (x, y) coloured by `at`, as a 24-bit BMP file.
inline std::string writeBmp(const std::string& path, int w, int h, const std::function<Colour(int, int)>& at)
{
    SDL_Surface* s = makeSurface(w, h, 24);
    SDL_LockSurface(s);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const Colour c = at(x, y);
            Uint8* p = static_cast<Uint8*>(s->pixels) + y * s->pitch + x * 3;
            const Uint32 v = SDL_MapRGB(s->format, static_cast<Uint8>(c.r), static_cast<Uint8>(c.g),
                                        static_cast<Uint8>(c.b));
            p[0] = static_cast<Uint8>(v);
            p[1] = static_cast<Uint8>(v >> 8);
            p[2] = static_cast<Uint8>(v >> 16);
        }
    }
    SDL_UnlockSurface(s);
    EXPECT_EQ(SDL_SaveBMP(s, path.c_str()), 0) << SDL_GetError();
    SDL_FreeSurface(s);
    return path;
}

inline std::string writeSolidBmp(const std::string& path, int w, int h, const Colour& c)
{
    return writeBmp(path, w, h, [c](int, int) { return c; });
}

// The pixel's raw value.
inline Uint32 rawPixel(SDL_Surface* s, int x, int y)
{
    SDL_LockSurface(s);
    const Uint8* p = static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel;
    Uint32 v = 0;
    switch (s->format->BytesPerPixel) {
    case 1: v = *p; break;
    case 2: v = *reinterpret_cast<const Uint16*>(p); break;
    case 3: v = static_cast<Uint32>(p[0] | (p[1] << 8) | (p[2] << 16)); break;
    default: v = *reinterpret_cast<const Uint32*>(p); break;
    }
    SDL_UnlockSurface(s);
    return v;
}

// Whether two surfaces of the same size and format hold the same pixels.
inline bool samePixels(SDL_Surface* a, SDL_Surface* b)
{
    if (a->w != b->w || a->h != b->h || a->format->BytesPerPixel != b->format->BytesPerPixel) {
        return false;
    }
    SDL_LockSurface(a);
    SDL_LockSurface(b);
    bool same = true;
    const size_t rowBytes = static_cast<size_t>(a->w) * a->format->BytesPerPixel;
    for (int y = 0; y < a->h && same; ++y) {
        same = std::memcmp(static_cast<const Uint8*>(a->pixels) + y * a->pitch,
                           static_cast<const Uint8*>(b->pixels) + y * b->pitch, rowBytes) == 0;
    }
    SDL_UnlockSurface(b);
    SDL_UnlockSurface(a);
    return same;
}

// A copy of a surface, to compare a screen before and after.
inline SDL_Surface* copyOf(SDL_Surface* s)
{
    SDL_Surface* c =
        SDL_CreateRGBSurface(SDL_SWSURFACE, s->w, s->h, s->format->BitsPerPixel, s->format->Rmask,
                             s->format->Gmask, s->format->Bmask, s->format->Amask);
    SDL_LockSurface(s);
    SDL_LockSurface(c);
    for (int y = 0; y < s->h; ++y) {
        std::memcpy(static_cast<Uint8*>(c->pixels) + y * c->pitch,
                    static_cast<const Uint8*>(s->pixels) + y * s->pitch,
                    static_cast<size_t>(s->w) * s->format->BytesPerPixel);
    }
    SDL_UnlockSurface(c);
    SDL_UnlockSurface(s);
    return c;
}

// Frees a surface at the end of a scope.
struct SurfaceGuard {
    explicit SurfaceGuard(SDL_Surface* s) : surface(s) {}
    ~SurfaceGuard() { SDL_FreeSurface(surface); }
    SurfaceGuard(const SurfaceGuard&) = delete;
    SurfaceGuard& operator=(const SurfaceGuard&) = delete;
    SDL_Surface* get() const { return surface; }
    SDL_Surface* surface;
};

// The font engine for one test; declare it before any Font so that fonts close first.
struct TtfSession {
    TtfSession()
    {
        if (TTF_Init() < 0) {
            ADD_FAILURE() << "TTF_Init: " << TTF_GetError();
        }
    }
    ~TtfSession() { TTF_Quit(); }
    TtfSession(const TtfSession&) = delete;
    TtfSession& operator=(const TtfSession&) = delete;
};

inline bool sameRgb(const SDL_Color& a, const SDL_Color& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

} // namespace testmedia
