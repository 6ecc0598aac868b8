#include "graphics/Image.h"

#include "graphics/DataFile.h"
#include "graphics/PixelAccess.h"

#include <SDL_image.h>
#include <cstdio>

namespace
{
using PixelAccess::mustLock;

// Whether any pixel of the surface has the raw value `key`.
template <typename Pixel> bool holdsValue(const SDL_Surface* surface, Uint32 key)
{
    const Uint8* row = static_cast<const Uint8*>(surface->pixels);
    for (int y = 0; y < surface->h; ++y, row += surface->pitch) {
        const Pixel* p = reinterpret_cast<const Pixel*>(row);
        for (int x = 0; x < surface->w; ++x) {
            if (p[x] == key) {
                return true;
            }
        }
    }
    return false;
}
} // namespace

bool Image::load(const std::string& path)
{
    SDL_RWops* stream = openDataFile(path);
    // The file's ending tells the image library the format, as when it opens a path itself.
    const std::string::size_type dot = path.rfind('.');
    const char* ending = dot == std::string::npos ? nullptr : path.c_str() + dot + 1;
    SDL_Surface* surface = stream ? IMG_LoadTyped_RW(stream, 1, const_cast<char*>(ending)) : nullptr;
    frames.emplace_back(surface);
    converted.push_back(false);
    opaqueViews.emplace_back();
    pixelRuns.emplace_back();
    if (!surface) {
        if (stream) {
            reportUnreadable(path, SDL_GetError());
        }
        return false;
    }
    const Uint32 magenta = SDL_MapRGB(surface->format, 255, 0, 255);
    if (SDL_SetColorKey(surface, SDL_SRCCOLORKEY | SDL_RLEACCEL, magenta) < 0) {
        std::fprintf(stderr, "Warning: colourkey will not be used, reason: %s\n", SDL_GetError());
        return false;
    }
    return true;
}

void Image::draw(int frame, SDL_Surface* destination, int px, int py)
{
    // Out-of-range frame numbers draw nothing rather than read past the list.
    if (frames.empty() || frame < 0 || frame >= frameCount() || !frames[frame] || alpha == 0 ||
        !destination) {
        return;
    }
    if (alpha != 255) {
        // Stays on the surface: a later draw at 255 keeps this opacity.
        SDL_SetAlpha(frames[frame], SDL_SRCALPHA, static_cast<Uint8>(alpha & 0xFF));
        dropOpaqueView(frame);
    }
    if (convertOnDraw && !converted[frame]) {
        frames[frame].reset(SDL_ConvertSurface(frames[frame], destination->format, SDL_HWSURFACE));
        converted[frame] = true;
        pixelRuns[frame] = PixelRuns();
        if (!frames[frame]) {
            return;
        }
        makeOpaqueView(frame);
    }
    SDL_Surface* surface = frames[frame];
    if (opaqueViews[frame] && !(surface->flags & SDL_SRCALPHA)) {
        surface = opaqueViews[frame];
    } else if (!mustLock(surface) && !mustLock(destination)) {
        PixelRuns& runs = pixelRuns[frame];
        runs.prepare(surface, destination);
        if (runs.usable()) {
            runs.draw(destination, px, py);
            return;
        }
    }
    SDL_Rect source = {0, 0, static_cast<Uint16>(surface->w), static_cast<Uint16>(surface->h)};
    SDL_Rect target = {static_cast<Sint16>(px), static_cast<Sint16>(py), 0, 0};
    SDL_BlitSurface(surface, &source, destination, &target);
}

bool Image::hidesAll(int frame, const SDL_Surface* destination, int px, int py) const
{
    if (!destination || frame < 0 || frame >= frameCount() || !frames[frame] || !opaqueViews[frame] ||
        alpha != 255 || (frames[frame]->flags & SDL_SRCALPHA)) {
        return false;
    }
    // Positions reach SDL as 16-bit rectangle coordinates.
    const int left = static_cast<Sint16>(px);
    const int top = static_cast<Sint16>(py);
    const SDL_Rect& clip = destination->clip_rect;
    return left <= clip.x && top <= clip.y && left + frames[frame]->w >= clip.x + clip.w &&
           top + frames[frame]->h >= clip.y + clip.h;
}

void Image::drawFirst(SDL_Surface* destination, int px, int py)
{
    draw(0, destination, px, py);
}

void Image::makeOpaqueView(int frame)
{
    // Only plain 16- and 32-bit frames without an alpha channel or per-surface alpha, as the
    // game's pictures are once converted to its screen; anything else keeps SDL's own path.
    SDL_Surface* surface = frames[frame];
    const SDL_PixelFormat* format = surface->format;
    if (format->Amask != 0 || (surface->flags & SDL_SRCALPHA) != 0 || surface->offset != 0 ||
        mustLock(surface)) {
        return;
    }
    // The key's value is compared whether or not the key is switched on: a frame without that
    // value draws the same either way.
    const Uint32 key = format->colorkey;
    bool holdsKey = true;
    if (format->BytesPerPixel == 2) {
        holdsKey = holdsValue<Uint16>(surface, key);
    } else if (format->BytesPerPixel == 4) {
        holdsKey = holdsValue<Uint32>(surface, key);
    }
    if (holdsKey) {
        return;
    }
    opaqueViews[frame].reset(SDL_CreateRGBSurfaceFrom(surface->pixels, surface->w, surface->h,
                                                      format->BitsPerPixel, surface->pitch, format->Rmask,
                                                      format->Gmask, format->Bmask, 0));
}

void Image::dropOpaqueView(int frame)
{
    opaqueViews[frame].reset();
}

void Image::free()
{
    // The views first: they borrow their frames' pixels.
    opaqueViews.clear();
    pixelRuns.clear();
    frames.clear();
    converted.clear();
}

int Image::frameCount() const
{
    return static_cast<int>(frames.size());
}

int Image::width() const
{
    return frames.empty() || !frames[0] ? 0 : frames[0]->w;
}

int Image::height() const
{
    return frames.empty() || !frames[0] ? 0 : frames[0]->h;
}

void Image::lock(SDL_Surface* surface)
{
    if (surface && mustLock(surface)) {
        SDL_LockSurface(surface);
    }
}

void Image::unlock(SDL_Surface* surface)
{
    if (surface && mustLock(surface)) {
        SDL_UnlockSurface(surface);
    }
}

void Image::putPixel(SDL_Surface* surface, int px, int py, const Colour& colour)
{
    putPixelValue(surface, px, py,
                  SDL_MapRGB(surface->format, static_cast<Uint8>(colour.r), static_cast<Uint8>(colour.g),
                             static_cast<Uint8>(colour.b)));
}

void Image::putPixelValue(SDL_Surface* surface, int px, int py, Uint32 pixel)
{
    if (px < 0 || py < 0 || px >= surface->w || py >= surface->h) {
        return;
    }
    PixelAccess::withBytesPerPixel(surface, [&](auto depth) {
        constexpr int bpp = decltype(depth)::value;
        PixelAccess::store<bpp, decltype(depth)::aligned>(
            static_cast<Uint8*>(surface->pixels) + py * surface->pitch + px * bpp, pixel);
    });
}
