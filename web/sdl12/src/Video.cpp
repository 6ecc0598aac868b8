// SDL 1.2's surfaces, blits and video mode over SDL2.
//
// A 1.2 surface keeps its own public fields (flags, format with colour key and alpha, clip
// rectangle) and shares its pixels with an SDL2 surface. Every setting that changes how a blit
// draws is passed on to the SDL2 surface when it is made, as sdl12-compat does:
//   colour key      SDL_SetColorKey
//   SDL_SRCALPHA    blend mode BLEND, and the surface's alpha as SDL2's alpha modulation when the
//                   surface has no alpha channel (1.2 ignores the surface's alpha when it has one)
//   no SDL_SRCALPHA blend mode NONE: pixels are copied, an alpha channel with them
// so a blit runs SDL2's blitter, as on the desktop. What differs from SDL 1.2 itself is then what
// differs in sdl12-compat: SDL2 widens 5- and 6-bit channels by repeating their high bits where 1.2
// filled with zeros, and a blend into a surface with an alpha channel writes the blended alpha
// where 1.2 kept the destination's.
#include "Layer.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace sdl12
{
namespace
{
::SDL_Window* window = nullptr;
SDL_Surface* screen = nullptr;
// SDL's dummy video driver (asked for by a run that shows nothing, such as --verify) is not built
// for the page: the layer stands in for it with a screen in memory, no window and flips that show
// nothing, over the page's own driver.
bool memoryOnly = false;

struct Owned {
    SDL_Surface surface;
    SDL_PixelFormat format;
    SDL_Palette palette;
};

void copyFormat(const ::SDL_PixelFormat* from, SDL_PixelFormat* to, SDL_Palette* palette)
{
    to->BitsPerPixel = from->BitsPerPixel;
    to->BytesPerPixel = from->BytesPerPixel;
    to->Rloss = from->Rloss;
    to->Gloss = from->Gloss;
    to->Bloss = from->Bloss;
    to->Aloss = from->Aloss;
    to->Rshift = from->Rshift;
    to->Gshift = from->Gshift;
    to->Bshift = from->Bshift;
    to->Ashift = from->Ashift;
    to->Rmask = from->Rmask;
    to->Gmask = from->Gmask;
    to->Bmask = from->Bmask;
    to->Amask = from->Amask;
    if (from->palette) {
        // SDL2's colours are laid out as 1.2's (r, g, b and a spare byte): they are shared.
        palette->ncolors = from->palette->ncolors;
        palette->colors = reinterpret_cast<SDL_Color*>(from->palette->colors);
        to->palette = palette;
    } else {
        to->palette = nullptr;
    }
}

void syncClip(SDL_Surface* surface)
{
    const ::SDL_Rect& c = inner(surface)->clip_rect;
    surface->clip_rect = {static_cast<Sint16>(c.x), static_cast<Sint16>(c.y), static_cast<Uint16>(c.w),
                          static_cast<Uint16>(c.h)};
}

::SDL_Rect widen(const SDL_Rect& r)
{
    return ::SDL_Rect{r.x, r.y, r.w, r.h};
}

SDL_Rect narrow(const ::SDL_Rect& r)
{
    return SDL_Rect{static_cast<Sint16>(r.x), static_cast<Sint16>(r.y), static_cast<Uint16>(r.w),
                    static_cast<Uint16>(r.h)};
}

// SDL2's format for a 1.2 format, with its palette copied; null when SDL2 has no such format.
::SDL_PixelFormat* formatFor(const SDL_PixelFormat* format)
{
    const Uint32 id = SDL_MasksToPixelFormatEnum(format->BitsPerPixel, format->Rmask, format->Gmask,
                                                 format->Bmask, format->Amask);
    if (id == SDL_PIXELFORMAT_UNKNOWN) {
        SDL_SetError("Unknown pixel format");
        return nullptr;
    }
    ::SDL_PixelFormat* result = SDL_AllocFormat(id);
    if (result && result->palette && format->palette) {
        const int n = SDL_min(result->palette->ncolors, format->palette->ncolors);
        ::SDL_Palette* palette = SDL_AllocPalette(result->palette->ncolors);
        if (palette) {
            SDL_SetPaletteColors(palette, reinterpret_cast<const ::SDL_Color*>(format->palette->colors), 0,
                                 n);
            SDL_SetPixelFormatPalette(result, palette);
            SDL_FreePalette(palette);
        }
    }
    return result;
}
} // namespace

SDL_Surface* wrapSurface(::SDL_Surface* from)
{
    if (!from) {
        return nullptr;
    }
    Owned* owned = new (std::nothrow) Owned();
    if (!owned) {
        SDL_FreeSurface(from);
        SDL_OutOfMemory();
        return nullptr;
    }
    SDL_Surface* s = &owned->surface;
    s->format = &owned->format;
    copyFormat(from->format, s->format, &owned->palette);
    s->w = from->w;
    s->h = from->h;
    s->pitch = static_cast<Uint16>(from->pitch);
    s->pixels = from->pixels;
    s->sdl2 = from;
    s->refcount = 1;
    s->format->alpha = 255;
    if (from->flags & kSdl2Prealloc) {
        s->flags |= SDL_PREALLOC;
    }
    Uint32 key = 0;
    if (SDL_GetColorKey(from, &key) == 0) {
        s->flags |= SDL_SRCCOLORKEY;
        s->format->colorkey = key;
    }
    SDL_BlendMode mode = SDL_BLENDMODE_NONE;
    SDL_GetSurfaceBlendMode(from, &mode);
    if (mode == SDL_BLENDMODE_BLEND) {
        Uint8 alpha = 255;
        SDL_GetSurfaceAlphaMod(from, &alpha);
        s->flags |= SDL_SRCALPHA;
        s->format->alpha = alpha;
    }
    syncClip(s);
    return s;
}

SDL_Surface* SDL_CreateRGBSurface(Uint32 flags, int width, int height, int depth, Uint32 Rmask, Uint32 Gmask,
                                  Uint32 Bmask, Uint32 Amask)
{
    (void)flags; // no hardware surfaces in a browser: every surface is a software one
    return wrapSurface(::SDL_CreateRGBSurface(0, width, height, depth, Rmask, Gmask, Bmask, Amask));
}

SDL_Surface* SDL_CreateRGBSurfaceFrom(void* pixels, int width, int height, int depth, int pitch, Uint32 Rmask,
                                      Uint32 Gmask, Uint32 Bmask, Uint32 Amask)
{
    return wrapSurface(
        ::SDL_CreateRGBSurfaceFrom(pixels, width, height, depth, pitch, Rmask, Gmask, Bmask, Amask));
}

const SDL_Observer* observer = nullptr;

void SDL_SetObserver(const SDL_Observer* watching)
{
    observer = watching;
}

void SDL_FreeSurface(SDL_Surface* surface)
{
    if (!surface || surface == screen) {
        return; // the screen is freed with the video mode, as in 1.2
    }
    if (--surface->refcount > 0) {
        return;
    }
    if (observer && observer->freed) {
        observer->freed(surface);
    }
    ::SDL_FreeSurface(inner(surface));
    delete reinterpret_cast<Owned*>(surface);
}

int SDL_LockSurface(SDL_Surface* surface)
{
    if (::SDL_LockSurface(inner(surface)) < 0) {
        return -1;
    }
    ++surface->locked;
    surface->pixels = inner(surface)->pixels;
    return 0;
}

void SDL_UnlockSurface(SDL_Surface* surface)
{
    if (surface->locked == 0) {
        return;
    }
    --surface->locked;
    ::SDL_UnlockSurface(inner(surface));
}

int SDL_SetColorKey(SDL_Surface* surface, Uint32 flag, Uint32 key)
{
    if (!surface) {
        return -1;
    }
    const bool on = (flag & SDL_SRCCOLORKEY) != 0;
    if (::SDL_SetColorKey(inner(surface), on ? SDL_TRUE : SDL_FALSE, key) < 0) {
        return -1;
    }
    if (on) {
        surface->flags |= SDL_SRCCOLORKEY;
        surface->format->colorkey = key;
    } else {
        surface->flags &= ~SDL_SRCCOLORKEY;
        surface->format->colorkey = 0;
    }
    return 0;
}

int SDL_SetAlpha(SDL_Surface* surface, Uint32 flag, Uint8 alpha)
{
    if (!surface) {
        return -1;
    }
    ::SDL_Surface* s = inner(surface);
    if (flag & SDL_SRCALPHA) {
        // A surface with an alpha channel blends by it alone, its own alpha staying opaque.
        surface->flags |= SDL_SRCALPHA;
        surface->format->alpha = surface->format->Amask ? 255 : alpha;
        SDL_SetSurfaceAlphaMod(s, surface->format->alpha);
        SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_BLEND);
    } else {
        surface->flags &= ~SDL_SRCALPHA;
        surface->format->alpha = 255;
        SDL_SetSurfaceAlphaMod(s, 255);
        SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);
    }
    return 0;
}

SDL_bool SDL_SetClipRect(SDL_Surface* surface, const SDL_Rect* rect)
{
    if (!surface) {
        return SDL_FALSE;
    }
    SDL_bool result;
    if (rect) {
        const ::SDL_Rect r = widen(*rect);
        result = ::SDL_SetClipRect(inner(surface), &r);
    } else {
        result = ::SDL_SetClipRect(inner(surface), nullptr);
    }
    syncClip(surface);
    return result;
}

void SDL_GetClipRect(SDL_Surface* surface, SDL_Rect* rect)
{
    if (surface && rect) {
        *rect = surface->clip_rect;
    }
}

SDL_Surface* SDL_ConvertSurface(SDL_Surface* src, SDL_PixelFormat* fmt, Uint32 flags)
{
    (void)flags;
    if (!src || !fmt) {
        SDL_InvalidParamError("surface");
        return nullptr;
    }
    ::SDL_PixelFormat* format = formatFor(fmt);
    if (!format) {
        return nullptr;
    }
    ::SDL_Surface* converted = ::SDL_ConvertSurface(inner(src), format, 0);
    SDL_FreeFormat(format);
    SDL_Surface* result = wrapSurface(converted);
    if (result) {
        // SDL2 carries the colour key over and blits with it; the 1.2 view keeps the key's value
        // but not its flag, as sdl12-compat shows it on the desktop.
        result->flags &= ~SDL_SRCCOLORKEY;
    }
    return result;
}

SDL_Surface* SDL_DisplayFormat(SDL_Surface* surface)
{
    if (!screen) {
        SDL_SetError("No video mode has been set");
        return nullptr;
    }
    return SDL_ConvertSurface(surface, screen->format, 0);
}

SDL_Surface* SDL_DisplayFormatAlpha(SDL_Surface* surface)
{
    if (!surface) {
        return nullptr;
    }
    ::SDL_Surface* converted = ::SDL_ConvertSurfaceFormat(inner(surface), SDL_PIXELFORMAT_ARGB8888, 0);
    return wrapSurface(converted);
}

int SDL_UpperBlit(SDL_Surface* src, SDL_Rect* srcrect, SDL_Surface* dst, SDL_Rect* dstrect)
{
    if (!src || !dst) {
        SDL_SetError("SDL_UpperBlit: passed a NULL surface");
        return -1;
    }
    ::SDL_Rect from;
    ::SDL_Rect to = dstrect ? widen(*dstrect) : ::SDL_Rect{0, 0, 0, 0};
    if (srcrect) {
        from = widen(*srcrect);
    }
    const int result = ::SDL_UpperBlit(inner(src), srcrect ? &from : nullptr, inner(dst), &to);
    if (dstrect) {
        *dstrect = narrow(to);
    }
    if (result == 0 && observer && observer->blitted) {
        observer->blitted(src, dst, dstrect);
    }
    return result;
}

int SDL_FillRect(SDL_Surface* dst, SDL_Rect* dstrect, Uint32 color)
{
    if (!dst) {
        SDL_SetError("SDL_FillRect(): passed a NULL surface");
        return -1;
    }
    if (!dstrect) {
        const ::SDL_Rect all = widen(dst->clip_rect);
        return ::SDL_FillRect(inner(dst), &all, color);
    }
    // 1.2 clips the caller's rectangle in place.
    const ::SDL_Rect wanted = widen(*dstrect);
    const ::SDL_Rect clip = widen(dst->clip_rect);
    ::SDL_Rect clipped;
    if (!SDL_IntersectRect(&wanted, &clip, &clipped)) {
        dstrect->w = 0;
        dstrect->h = 0;
        return 0;
    }
    *dstrect = narrow(clipped);
    return ::SDL_FillRect(inner(dst), &clipped, color);
}

Uint32 SDL_MapRGB(const SDL_PixelFormat* format, Uint8 r, Uint8 g, Uint8 b)
{
    return SDL_MapRGBA(format, r, g, b, 255);
}

Uint32 SDL_MapRGBA(const SDL_PixelFormat* format, Uint8 r, Uint8 g, Uint8 b, Uint8 a)
{
    if (!format->palette) {
        return (r >> format->Rloss) << format->Rshift | (g >> format->Gloss) << format->Gshift |
               (b >> format->Bloss) << format->Bshift |
               ((a >> format->Aloss) << format->Ashift & format->Amask);
    }
    // The nearest colour of the palette, the first of equals.
    Uint32 best = 0;
    unsigned smallest = ~0u;
    for (int i = 0; i < format->palette->ncolors; ++i) {
        const SDL_Color& c = format->palette->colors[i];
        const int dr = c.r - r, dg = c.g - g, db = c.b - b;
        const unsigned distance = static_cast<unsigned>(dr * dr + dg * dg + db * db);
        if (distance < smallest) {
            best = static_cast<Uint32>(i);
            if (distance == 0) {
                break;
            }
            smallest = distance;
        }
    }
    return best;
}

void SDL_GetRGBA(Uint32 pixel, const SDL_PixelFormat* format, Uint8* r, Uint8* g, Uint8* b, Uint8* a)
{
    if (format->palette) {
        const SDL_Color c = pixel < static_cast<Uint32>(format->palette->ncolors)
                                ? format->palette->colors[pixel]
                                : SDL_Color{0, 0, 0, 0};
        *r = c.r;
        *g = c.g;
        *b = c.b;
        *a = 255;
        return;
    }
    // As SDL2 widens a channel: to the nearest 8-bit value below, full scale staying full.
    auto widenChannel = [pixel](Uint32 mask, Uint8 shift, Uint8 loss) -> Uint8 {
        if (!mask) {
            return 255;
        }
        const unsigned v = (pixel & mask) >> shift;
        const unsigned top = (1u << (8 - loss)) - 1;
        return static_cast<Uint8>(loss ? v * 255 / top : v);
    };
    *r = widenChannel(format->Rmask, format->Rshift, format->Rloss);
    *g = widenChannel(format->Gmask, format->Gshift, format->Gloss);
    *b = widenChannel(format->Bmask, format->Bshift, format->Bloss);
    *a = widenChannel(format->Amask, format->Ashift, format->Aloss);
}

void SDL_GetRGB(Uint32 pixel, const SDL_PixelFormat* format, Uint8* r, Uint8* g, Uint8* b)
{
    Uint8 a;
    SDL_GetRGBA(pixel, format, r, g, b, &a);
}

SDL_Surface* SDL_SetVideoMode(int width, int height, int bpp, Uint32 flags)
{
    if (!videoStarted()) {
        return nullptr;
    }
    if (screen) {
        ::SDL_FreeSurface(inner(screen));
        delete reinterpret_cast<Owned*>(screen);
        screen = nullptr;
    }
    if (memoryOnly) {
        // no window
    } else if (!window) {
        window = SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height, 0);
        if (!window) {
            return nullptr;
        }
        noteWindow(window);
    } else {
        SDL_SetWindowSize(window, width, height);
    }
    // The picture the game draws, in the depth it asks for; each flip converts it into the page's
    // canvas. Depths SDL2 cannot draw in are 16 bits, as a 1.2 desktop would have given.
    Uint32 format = SDL_PIXELFORMAT_RGB565;
    switch (bpp) {
    case 8: format = SDL_PIXELFORMAT_INDEX8; break;
    case 15: format = SDL_PIXELFORMAT_RGB555; break;
    case 24: format = SDL_PIXELFORMAT_RGB24; break;
    case 32: format = SDL_PIXELFORMAT_XRGB8888; break;
    default: break;
    }
    ::SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormat(0, width, height, 0, format);
    screen = wrapSurface(picture);
    if (screen) {
        screen->flags |= SDL_PREALLOC | (flags & SDL_FULLSCREEN);
        ::SDL_FillRect(picture, nullptr, 0);
    }
    return screen;
}

SDL_Surface* SDL_GetVideoSurface()
{
    return screen;
}

namespace
{
// Shows a 16-bit 565 picture on a 32-bit canvas with each channel widened as SDL_GetRGB and SDL2's
// general blitter widen it (v * 255 / 31 or / 63, rounded down), the colours the desktop's golden
// screens hold. SDL2's own 565-to-32-bit blitter gives other values for some.
bool show565(const ::SDL_Surface* picture, ::SDL_Surface* canvas)
{
    if (picture->format->format != SDL_PIXELFORMAT_RGB565 || canvas->format->BytesPerPixel != 4 ||
        canvas->w < picture->w || canvas->h < picture->h || ::SDL_LockSurface(canvas) < 0) {
        return false;
    }
    static Uint32 wide[65536];
    static const ::SDL_PixelFormat* madeFor = nullptr;
    if (madeFor != canvas->format) {
        for (Uint32 v = 0; v < 65536; ++v) {
            const Uint32 r = (v >> 11) & 0x1F, g = (v >> 5) & 0x3F, b = v & 0x1F;
            wide[v] = ::SDL_MapRGB(canvas->format, static_cast<Uint8>(r * 255 / 31),
                                   static_cast<Uint8>(g * 255 / 63), static_cast<Uint8>(b * 255 / 31));
        }
        madeFor = canvas->format;
    }
    for (int y = 0; y < picture->h; ++y) {
        const Uint16* from =
            reinterpret_cast<const Uint16*>(static_cast<const Uint8*>(picture->pixels) + y * picture->pitch);
        Uint32* to = reinterpret_cast<Uint32*>(static_cast<Uint8*>(canvas->pixels) + y * canvas->pitch);
        for (int x = 0; x < picture->w; ++x) {
            to[x] = wide[from[x]];
        }
    }
    ::SDL_UnlockSurface(canvas);
    return true;
}
} // namespace

int SDL_Flip(SDL_Surface* surface)
{
    if (surface && surface == screen && observer && observer->flipped) {
        observer->flipped(surface);
    }
    if (!surface || surface != screen || !window) {
        return surface == screen && !memoryOnly ? -1 : 0;
    }
    ::SDL_Surface* canvas = SDL_GetWindowSurface(window);
    if (!canvas) {
        return -1;
    }
    if (show565(inner(screen), canvas)) {
        return SDL_UpdateWindowSurface(window);
    }
    // The screen's own colour key or alpha play no part in showing it.
    ::SDL_Surface* picture = inner(screen);
    SDL_BlendMode mode = SDL_BLENDMODE_NONE;
    Uint32 key = 0;
    const bool keyed = SDL_GetColorKey(picture, &key) == 0;
    SDL_GetSurfaceBlendMode(picture, &mode);
    SDL_SetColorKey(picture, SDL_FALSE, 0);
    SDL_SetSurfaceBlendMode(picture, SDL_BLENDMODE_NONE);
    ::SDL_Rect all{0, 0, picture->w, picture->h};
    const int result = ::SDL_LowerBlit(picture, &all, canvas, &all);
    SDL_SetSurfaceBlendMode(picture, mode);
    if (keyed) {
        SDL_SetColorKey(picture, SDL_TRUE, key);
    }
    if (result < 0) {
        return result;
    }
    return SDL_UpdateWindowSurface(window);
}

void SDL_UpdateRect(SDL_Surface* surface, Sint32, Sint32, Uint32, Uint32)
{
    SDL_Flip(surface);
}

const SDL_VideoInfo* SDL_GetVideoInfo()
{
    static SDL_VideoInfo info;
    if (::SDL_WasInit(SDL_INIT_VIDEO) == 0) {
        SDL_SetError("Video subsystem has not been initialized");
        return nullptr;
    }
    info = SDL_VideoInfo();
    info.blit_sw = 1;
    info.blit_sw_CC = 1;
    info.blit_sw_A = 1;
    if (screen) {
        info.vfmt = screen->format;
        info.current_w = screen->w;
        info.current_h = screen->h;
    } else {
        SDL_DisplayMode mode;
        if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
            info.current_w = mode.w;
            info.current_h = mode.h;
        }
    }
    return &info;
}

const SDL_version* SDL_Linked_Version()
{
    static const SDL_version version{1, 2, 15};
    return &version;
}

char* SDL_VideoDriverName(char* name, int length)
{
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || !name || length <= 0) {
        return nullptr;
    }
    SDL_strlcpy(name, driver, static_cast<size_t>(length));
    return name;
}

void SDL_WM_SetCaption(const char* title, const char*)
{
    if (window && title) {
        SDL_SetWindowTitle(window, title);
    }
}

int SDL_WM_ToggleFullScreen(SDL_Surface* surface)
{
    // The page has its own button: a browser leaves fullscreen only through the page or the
    // player, and enters it only from a click or a key the page sees.
    (void)surface;
    return 0;
}

int SDL_ShowCursor(int toggle)
{
    return ::SDL_ShowCursor(toggle);
}

int SDL_Init(Uint32 flags)
{
    if (::SDL_Init(0) < 0) {
        return -1;
    }
    return SDL_InitSubSystem(flags);
}

namespace
{
bool videoDriverBuilt(const char* name)
{
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        if (SDL_strcmp(SDL_GetVideoDriver(i), name) == 0) {
            return true;
        }
    }
    return false;
}
} // namespace

int SDL_InitSubSystem(Uint32 flags)
{
    if ((flags & SDL_INIT_VIDEO) && !::SDL_WasInit(SDL_INIT_VIDEO)) {
        const char* asked = SDL_getenv("SDL_VIDEODRIVER");
        memoryOnly = asked && SDL_strcmp(asked, "dummy") == 0 && !videoDriverBuilt("dummy");
        if (memoryOnly) {
            unsetenv("SDL_VIDEODRIVER");
        }
    }
    Uint32 wanted = flags & (SDL_INIT_TIMER | SDL_INIT_AUDIO | SDL_INIT_VIDEO);
    if (flags & SDL_INIT_JOYSTICK) {
        wanted |= SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER;
    }
    return ::SDL_InitSubSystem(wanted);
}

void SDL_QuitSubSystem(Uint32 flags)
{
    if (flags & SDL_INIT_VIDEO) {
        if (screen) {
            ::SDL_FreeSurface(inner(screen));
            delete reinterpret_cast<Owned*>(screen);
            screen = nullptr;
        }
        if (window) {
            noteWindow(nullptr);
            SDL_DestroyWindow(window);
            window = nullptr;
        }
    }
    Uint32 leaving = flags & (SDL_INIT_TIMER | SDL_INIT_AUDIO | SDL_INIT_VIDEO);
    if (flags & SDL_INIT_JOYSTICK) {
        leaving |= SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER;
    }
    ::SDL_QuitSubSystem(leaving);
}

Uint32 SDL_WasInit(Uint32 flags)
{
    return ::SDL_WasInit(flags) & (SDL_INIT_TIMER | SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_JOYSTICK);
}

void SDL_Quit()
{
    SDL_QuitSubSystem(SDL_INIT_EVERYTHING);
    ::SDL_Quit();
}

bool videoStarted()
{
    return ::SDL_WasInit(SDL_INIT_VIDEO) != 0 || ::SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

} // namespace sdl12
