/*
 * Holds writePicture and the Google Benchmark main; writePicture fills a 24-bit surface pixel by
 * pixel, saves it as a BMP at path and returns path.
 */
#include "BenchSupport.h"

#include <filesystem>
#include <vector>

namespace helixirbench
{

std::string writePicture(const std::string& path, int w, int h, bool keyed)
{
    SDL_Surface* s = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 24, 0xFF0000, 0x00FF00, 0x0000FF, 0);
    SDL_LockSurface(s);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Keyed pictures get a two-pixel magenta border, the key colour.
            const bool border = keyed && (x < 2 || y < 2 || x >= w - 2 || y >= h - 2);
            Uint8* p = static_cast<Uint8*>(s->pixels) + y * s->pitch + x * 3;
            const Uint32 v = border ? SDL_MapRGB(s->format, 255, 0, 255)
                                    : SDL_MapRGB(s->format, static_cast<Uint8>(x * 8),
                                                 static_cast<Uint8>(y * 4), static_cast<Uint8>((x + y) * 2));
            // A 24-bit pixel is stored as three bytes, lowest byte of the mapped value first.
            p[0] = static_cast<Uint8>(v);
            p[1] = static_cast<Uint8>(v >> 8);
            p[2] = static_cast<Uint8>(v >> 16);
        }
    }
    SDL_UnlockSurface(s);
    SDL_SaveBMP(s, path.c_str());
    SDL_FreeSurface(s);
    return path;
}

} // namespace helixirbench

BENCHMARK_MAIN();
