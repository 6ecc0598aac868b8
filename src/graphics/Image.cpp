#include "graphics/Image.h"

#include "graphics/PixelAccess.h"

#include <SDL_image.h>
#include <cstdio>
#include <utility>

namespace
{
// SDL's own locking condition: a pixel offset or any of SDL_HWSURFACE, SDL_ASYNCBLIT, SDL_RLEACCEL.
constexpr Uint32 kMustLockFlags = SDL_HWSURFACE | SDL_ASYNCBLIT | SDL_RLEACCEL;

bool mustLock(const SDL_Surface* surface)
{
    return surface->offset != 0 || (surface->flags & kMustLockFlags) != 0;
}
} // namespace

Image::~Image()
{
    free();
}

Image::Image(Image&& other) noexcept
{
    takeFrom(other);
}

Image& Image::operator=(Image&& other) noexcept
{
    if (this != &other) {
        free();
        takeFrom(other);
    }
    return *this;
}

void Image::takeFrom(Image& other) noexcept
{
    convertOnDraw = other.convertOnDraw;
    x = other.x;
    y = other.y;
    alpha = other.alpha;
    frames = std::move(other.frames);
    converted = std::move(other.converted);
    other.frames.clear();
    other.converted.clear();
}

bool Image::load(const std::string& path)
{
    SDL_Surface* surface = IMG_Load(path.c_str());
    frames.push_back(surface);
    converted.push_back(false);
    if (!surface) {
        std::fprintf(stderr, "Error: '%s' could not be opened: %s\n", path.c_str(), SDL_GetError());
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
    }
    if (convertOnDraw && !converted[frame]) {
        SDL_Surface* original = frames[frame];
        frames[frame] = SDL_ConvertSurface(original, destination->format, SDL_HWSURFACE);
        SDL_FreeSurface(original);
        converted[frame] = true;
        if (!frames[frame]) {
            return;
        }
    }
    SDL_Surface* surface = frames[frame];
    SDL_Rect source = {0, 0, static_cast<Uint16>(surface->w), static_cast<Uint16>(surface->h)};
    SDL_Rect target = {static_cast<Sint16>(px), static_cast<Sint16>(py), 0, 0};
    SDL_BlitSurface(surface, &source, destination, &target);
}

void Image::drawFirst(SDL_Surface* destination, int px, int py)
{
    draw(0, destination, px, py);
}

void Image::free()
{
    for (SDL_Surface* surface : frames) {
        SDL_FreeSurface(surface);
    }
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
        PixelAccess::store<bpp>(static_cast<Uint8*>(surface->pixels) + py * surface->pitch + px * bpp, pixel);
    });
}
