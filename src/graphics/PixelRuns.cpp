/*
 * Translates a picture's SDL blit into runs of copied pixels and replays them. prepare
 * fingerprints the picture and destination format with sourceOf and rebuilds only when that
 * changes. make checks the formats, blits the picture onto an all-zeros and an all-ones scratch
 * surface with blittedOnto, and compares the two pixel by pixel to find the written spans. draw
 * then copies those spans, clipped, straight into the destination's pixel rows.
 */
#include "graphics/PixelRuns.h"

#include "graphics/PixelAccess.h"
#include "graphics/SdlHandle.h"

#include <algorithm>
#include <cstring>

namespace
{
// Only the colour-key and surface-alpha flags change what the blit writes, so only they enter the
// fingerprint; toggling either one makes prepare rebuild.
constexpr Uint32 kStateFlags = SDL_SRCCOLORKEY | SDL_SRCALPHA;
// Runs shorter than this many bytes are copied pixel by pixel, longer ones by memcpy.
constexpr std::size_t kShortRunBytes = 32;

using PixelAccess::mustLock;

// Depth and the four channel masks fix the byte layout; the other fields of SDL_PixelFormat are
// not compared.
bool sameFormat(const SDL_PixelFormat* a, const SDL_PixelFormat* b)
{
    return a->BytesPerPixel == b->BytesPerPixel && a->Rmask == b->Rmask && a->Gmask == b->Gmask &&
           a->Bmask == b->Bmask && a->Amask == b->Amask;
}

template <typename Pixel> Pixel pixelAt(const SDL_Surface* surface, int x, int y)
{
    Pixel value;
    // The memcpy read allows any alignment; Pixel must be as wide as the surface's bytes per
    // pixel, or x steps through the row at the wrong width.
    std::memcpy(&value, static_cast<const Uint8*>(surface->pixels) + y * surface->pitch + x * sizeof(Pixel),
                sizeof(Pixel));
    return value;
}

// A scratch surface of `format`, every pixel `value`, with the picture blitted onto it at (0, 0);
// null when SDL cannot make it or refuses the blit.
SurfaceHandle blittedOnto(SDL_Surface* picture, const SDL_PixelFormat* format, Uint32 value)
{
    // The scratch surface has the destination's format, so SDL converts the picture exactly as it
    // would on a real draw.
    SurfaceHandle scratch(SDL_CreateRGBSurface(SDL_SWSURFACE, picture->w, picture->h, format->BitsPerPixel,
                                               format->Rmask, format->Gmask, format->Bmask, format->Amask));
    // A scratch surface whose layout differs from the destination's, or whose pixels need locking,
    // is refused: make copies its bytes directly as destination pixels without locking.
    if (!scratch || !sameFormat(scratch->format, format) || mustLock(scratch) ||
        SDL_FillRect(scratch, nullptr, value) < 0) {
        return SurfaceHandle();
    }
    // The whole picture; SDL_Rect sizes are 16-bit.
    SDL_Rect source = {0, 0, static_cast<Uint16>(picture->w), static_cast<Uint16>(picture->h)};
    SDL_Rect target = {0, 0, 0, 0};
    if (SDL_BlitSurface(picture, &source, scratch, &target) < 0) {
        return SurfaceHandle();
    }
    return scratch;
}
} // namespace

// pixels compares buffer addresses, not contents; a new buffer at a new address counts as a new
// picture.
bool PixelRuns::Source::operator==(const Source& other) const
{
    return pixels == other.pixels && flags == other.flags && key == other.key && alpha == other.alpha &&
           bytesPerPixel == other.bytesPerPixel && std::equal(masks, masks + 4, other.masks);
}

PixelRuns::Source PixelRuns::sourceOf(const SDL_Surface* picture, const SDL_PixelFormat* destination)
{
    Source source;
    source.pixels = picture->pixels;
    source.flags = picture->flags & kStateFlags;
    source.key = picture->format->colorkey;
    source.alpha = picture->format->alpha;
    // Only the destination's layout is kept, so every destination sharing that layout reuses the
    // same runs.
    source.bytesPerPixel = destination->BytesPerPixel;
    source.masks[0] = destination->Rmask;
    source.masks[1] = destination->Gmask;
    source.masks[2] = destination->Bmask;
    source.masks[3] = destination->Amask;
    return source;
}

void PixelRuns::prepare(SDL_Surface* picture, const SDL_Surface* destination)
{
    const Source source = sourceOf(picture, destination->format);
    // The result of make is kept even when it failed, so an unusable picture is not retried on
    // every draw.
    if (source == madeFor) {
        return;
    }
    // Recorded before make, so a failure is remembered for this source as well.
    madeFor = source;
    runs.clear();
    pixels.clear();
    ready = make(picture, destination->format);
    if (!ready) {
        // A failing make may already have pushed some runs and pixels.
        runs.clear();
        pixels.clear();
    }
}

bool PixelRuns::make(SDL_Surface* picture, const SDL_PixelFormat* destination)
{
    const int bpp = destination->BytesPerPixel;
    // Taken only for 16- or 32-bit destinations, pictures and destinations without an alpha mask,
    // and a surface alpha of 255 whenever SDL_SRCALPHA is set.
    if (picture->w <= 0 || picture->h <= 0 || (bpp != 2 && bpp != 4) || picture->format->Amask != 0 ||
        destination->Amask != 0 || ((picture->flags & SDL_SRCALPHA) && picture->format->alpha != 255)) {
        return false;
    }
    // Every colour bit set; with masks 0xF800, 0x07E0 and 0x001F this gives 0xFFFF.
    const Uint32 ones = destination->Rmask | destination->Gmask | destination->Bmask;
    const SurfaceHandle onZeros = blittedOnto(picture, destination, 0);
    const SurfaceHandle onOnes = blittedOnto(picture, destination, ones);
    if (!onZeros || !onOnes) {
        return false;
    }
    // written(x, y): 1 for a pixel SDL writes, 0 for one it leaves, -1 for anything else.
    auto written = [&](int x, int y) {
        const Uint32 a = bpp == 2 ? pixelAt<Uint16>(onZeros, x, y) : pixelAt<Uint32>(onZeros, x, y);
        const Uint32 b = bpp == 2 ? pixelAt<Uint16>(onOnes, x, y) : pixelAt<Uint32>(onOnes, x, y);
        // A keyed pixel leaves 0 and ones as they were (0); an opaque pixel comes out the same on
        // both (1); a blend gives two other values (-1), and the whole picture is refused.
        return a == b ? 1 : (a == 0 && b == ones ? 0 : -1);
    };
    for (int y = 0; y < picture->h; ++y) {
        for (int x = 0; x < picture->w;) {
            const int state = written(x, y);
            if (state < 0) {
                return false;
            }
            if (state == 0) {
                ++x;
                continue;
            }
            // The run grows until a transparent pixel or the end of the row; any -1 along the way
            // still refuses the picture.
            int end = x + 1;
            for (; end < picture->w; ++end) {
                const int next = written(end, y);
                if (next < 0) {
                    return false;
                }
                if (next == 0) {
                    break;
                }
            }
            const Uint8* row = static_cast<const Uint8*>(onZeros->pixels) + y * onZeros->pitch;
            // first is the byte offset where this run's pixels are about to be appended.
            runs.push_back(Run{y, x, end - x, pixels.size()});
            // Copied from the zeros scratch, since written pixels are identical on both.
            pixels.insert(pixels.end(), row + x * bpp, row + end * bpp);
            x = end;
        }
    }
    return true;
}

void PixelRuns::draw(SDL_Surface* destination, int x, int y) const
{
    // Positions reach SDL as 16-bit rectangle coordinates.
    const int px = static_cast<Sint16>(x);
    const int py = static_cast<Sint16>(y);
    const PixelAccess::ClipEdges clip(destination->clip_rect);
    Uint8* const target = static_cast<Uint8*>(destination->pixels);
    const int pitch = destination->pitch;
    // A sprite's runs are a few pixels long: for those a loop of pixel copies costs less than a
    // call of memcpy, which wins on the long runs of a large picture.
    PixelAccess::withBytesPerPixel(destination, [&](auto depth) {
        constexpr int bpp = decltype(depth)::value;
        constexpr bool aligned = decltype(depth)::aligned;
        for (const Run& run : runs) {
            const int row = py + run.y;
            const int left = px + run.x;
            int from = 0;
            int to = 0;
            // from and to are then used as the visible destination columns of the run; a run
            // wholly outside the clip rectangle is skipped.
            if (!clip.clipRun(left, row, run.length, from, to)) {
                continue;
            }
            Uint8* pixel = target + row * pitch + from * bpp;
            // Example: a run at left -3 clipped to from 0 skips its first 3 pixels in the buffer.
            const Uint8* source = pixels.data() + run.first + (from - left) * bpp;
            const std::size_t bytes = static_cast<std::size_t>((to - from) * bpp);
            // The pixel loop is used only on aligned 16- and 32-bit surfaces; every other depth,
            // and every run of 32 bytes or more, goes through memcpy.
            if constexpr (aligned && (bpp == 2 || bpp == 4)) {
                if (bytes < kShortRunBytes) {
                    for (const Uint8* end = source + bytes; source != end; source += bpp, pixel += bpp) {
                        PixelAccess::store<bpp, true>(pixel, PixelAccess::load<bpp>(source));
                    }
                    continue;
                }
            }
            std::memcpy(pixel, source, bytes);
        }
    });
}
