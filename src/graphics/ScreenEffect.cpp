#include "graphics/ScreenEffect.h"

#include "core/base/RandomSource.h"
#include "graphics/Image.h"
#include "graphics/PixelAccess.h"
#include "graphics/PixelMapper.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace
{
// One column of the static: `count` grid points from `pixel` down, `stride` bytes apart, each
// one of the five `levels`. Its own function, so the few values the loop needs stay in registers.
template <unsigned Bpp, bool Aligned>
__attribute__((noinline)) void staticColumn(Uint8* pixel, std::size_t stride, std::size_t count,
                                            const Uint32* levels, RandomSource::Stream& stream)
{
    stream.forEach(count, [&](int number) {
        PixelAccess::store<Bpp, Aligned>(pixel, levels[static_cast<unsigned>(number) % 5u]);
        pixel += stride;
    });
}
} // namespace

void ScreenEffect::capture(SDL_Surface* screen)
{
    snapshot.reset(); // the old snapshot goes before the new one is made
    snapshot.reset(SDL_CreateRGBSurface(0, screen->w, screen->h, screen->format->BitsPerPixel, 0, 0, 0, 0));
    if (snapshot) {
        SDL_BlitSurface(screen, nullptr, snapshot, nullptr);
    }
}

void ScreenEffect::setAlpha(int alpha)
{
    if (snapshot) {
        SDL_SetAlpha(snapshot, SDL_SRCALPHA, static_cast<Uint8>(alpha));
    }
}

void ScreenEffect::draw(SDL_Surface* screen)
{
    if (!snapshot) {
        return;
    }
    SDL_Rect source = {screen->clip_rect.x, screen->clip_rect.y, static_cast<Uint16>(screen->w),
                       static_cast<Uint16>(screen->h)};
    SDL_Rect target = source;
    SDL_BlitSurface(snapshot, &source, screen, &target);
}

void ScreenEffect::noise(SDL_Surface* screen, int x0, int y0, int x1, int y1, int step)
{
    // A step of 0 would never leave the loop.
    if (step == 0) {
        return;
    }
    Image::lock(screen);
    random.setRange(0, 4);

    // The five grey levels, mapped once per call rather than once per pixel.
    const PixelMapper mapper(screen->format);
    const Uint32 levels[5] = {mapper.map(0, 0, 0), mapper.map(64, 64, 64), mapper.map(128, 128, 128),
                              mapper.map(196, 196, 196), mapper.map(255, 255, 255)};

    const unsigned ustep = static_cast<unsigned>(step);
    const unsigned xEnd = static_cast<unsigned>(x1);
    const unsigned yEnd = static_cast<unsigned>(y1);
    const unsigned width = static_cast<unsigned>(screen->w);
    const unsigned height = static_cast<unsigned>(screen->h);
    Uint8* const pixels = static_cast<Uint8*>(screen->pixels);
    const unsigned pitch = screen->pitch;
    // One draw from `random` (range 0..4: the generator's number modulo 5) per grid point, in
    // column order, also for points outside the surface, which are not written. The numbers of
    // the whole grid are made as they are used, in one stream. A rectangle reaching far beyond
    // any screen (unsigned coordinates) draws them one at a time instead.
    auto gridCount = [ustep](unsigned from, unsigned to) -> std::uint64_t {
        return to > from ? (std::uint64_t{to} - from + ustep - 1) / ustep : 0;
    };
    const std::uint64_t gridColumns = gridCount(static_cast<unsigned>(x0), xEnd);
    const std::uint64_t gridRows = gridCount(static_cast<unsigned>(y0), yEnd);
    constexpr std::uint64_t kMaxBuffered = std::uint64_t{1} << 20;
    const bool buffered = gridColumns * gridRows <= kMaxBuffered;
    const std::size_t rows = static_cast<std::size_t>(gridRows);
    if (buffered) {
        streamLine.resize(RandomSource::kLineExtra + static_cast<std::size_t>(gridColumns * gridRows));
    }
    std::uint32_t* const line = streamLine.data();
    const std::size_t insideRows =
        static_cast<unsigned>(y0) < height
            ? std::min<std::size_t>(rows, gridCount(static_cast<unsigned>(y0), height))
            : 0;
    const unsigned first = static_cast<unsigned>(y0);
    // Captured by value, so the loops keep everything in registers.
    PixelAccess::withBytesPerPixel(screen, [=](auto depth) {
        constexpr unsigned bpp = decltype(depth)::value;
        if (!buffered) {
            for (unsigned x = static_cast<unsigned>(x0); x < xEnd; x += ustep) {
                Uint8* const column = pixels + x * bpp;
                for (unsigned y = first; y < yEnd; y += ustep) {
                    const Uint32 value = levels[static_cast<unsigned>(RandomSource::next()) % 5u];
                    if (x < width && y < height) {
                        PixelAccess::store<bpp, decltype(depth)::aligned>(column + y * pitch, value);
                    }
                }
            }
            return;
        }
        RandomSource::Stream stream(line);
        const std::size_t stride = static_cast<std::size_t>(ustep) * pitch;
        for (unsigned x = static_cast<unsigned>(x0); x < xEnd; x += ustep) {
            // The grid rows rise from the top, so the ones on the surface come first.
            std::size_t i = 0;
            if (x < width) {
                staticColumn<bpp, decltype(depth)::aligned>(pixels + x * bpp +
                                                                static_cast<std::size_t>(first) * pitch,
                                                            stride, insideRows, levels, stream);
                i = insideRows;
            }
            stream.forEach(rows - i, [](int) {});
        }
    });
    Image::unlock(screen);
}

void ScreenEffect::framePattern(SDL_Surface* screen, int x0, int y0, int x1, int y1, int width,
                                Colour& colour)
{
    Image::lock(screen);
    const PixelMapper mapper(screen->format);

    // All positions are compared as unsigned 32-bit values. A pixel belongs to the frame when
    //   y <= top, or y >= bottom, or x <= left, or x >= right.
    const unsigned ux0 = static_cast<unsigned>(x0);
    const unsigned uy0 = static_cast<unsigned>(y0);
    const unsigned ux1 = static_cast<unsigned>(x1);
    const unsigned uy1 = static_cast<unsigned>(y1);
    const unsigned uwidth = static_cast<unsigned>(width);
    const unsigned top = uy0 + uwidth;
    const unsigned bottom = uy0 + uy1 - uwidth;
    const unsigned left = ux0 + uwidth;
    const unsigned right = ux0 + ux1 - uwidth;

    // The colour walk in unsigned arithmetic: the same bits as int arithmetic, without overflow.
    unsigned r = static_cast<unsigned>(colour.r);
    unsigned g = static_cast<unsigned>(colour.g);
    unsigned b = static_cast<unsigned>(colour.b);
    bool wrote = false;

    const unsigned surfaceWidth = static_cast<unsigned>(screen->w);
    const unsigned surfaceHeight = static_cast<unsigned>(screen->h);
    Uint8* const pixels = static_cast<Uint8*>(screen->pixels);
    const unsigned pitch = screen->pitch;
    PixelAccess::withBytesPerPixel(screen, [&](auto depth) {
        constexpr unsigned bpp = decltype(depth)::value;
        // Frame pixels y = yFrom .. yTo - 1 of column x, top to bottom: change the colour, then
        // write it (points outside the surface change the colour but are not written).
        auto writeColumn = [&](unsigned x, unsigned yFrom, unsigned yTo) {
            if (yFrom < yTo) {
                wrote = true;
            }
            const bool columnInside = x < surfaceWidth;
            for (unsigned y = yFrom; y < yTo; ++y) {
                const unsigned d = y - x;
                const unsigned oldR = r;
                r += d;
                const unsigned oldG = g;
                g += d;
                b = oldR + b - oldG;
                if (columnInside && y < surfaceHeight) {
                    PixelAccess::store<bpp, decltype(depth)::aligned>(
                        pixels + y * pitch + x * bpp,
                        mapper.map(static_cast<Uint8>(r), static_cast<Uint8>(g), static_cast<Uint8>(b)));
                }
            }
        };
        for (unsigned x = ux0; x < ux1 && uy0 < uy1; ++x) {
            if (x <= left || x >= right) {
                writeColumn(x, uy0, uy1);
                continue;
            }
            // Only the top and bottom bands of this column, in the order a scan of every pixel
            // would visit them; the pixels between are skipped without cost.
            unsigned next = uy0;
            if (uy0 <= top) {
                next = std::min(top, uy1 - 1) + 1; // cannot wrap: uy1 - 1 < UINT_MAX
                writeColumn(x, uy0, next);
            }
            writeColumn(x, std::max(next, bottom), uy1);
        }
    });
    if (wrote) {
        colour = Colour(static_cast<int>(r), static_cast<int>(g), static_cast<int>(b), 255);
    }
    Image::unlock(screen);
}
