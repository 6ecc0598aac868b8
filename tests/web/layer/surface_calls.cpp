// Runs the SDL 1.2 calls the game makes on small surfaces and prints what they leave: the pixels
// (as a hash per case), the flags, colour keys, alphas and rectangles. Built twice on the desktop,
// once against sdl12-compat and once against the browser's layer over SDL2; the two outputs must
// be the same line for line (compare.sh).
#include <SDL.h>
#include <cstdio>
#include <cstring>

namespace
{

// Computes a 32-bit FNV-1a hash over each row's pixel bytes only (w times BytesPerPixel), so any
// padding that the pitch adds past a row never enters the hash.
Uint32 hashPixels(const SDL_Surface* s)
{
    Uint32 h = 2166136261u;
    const Uint8* row = static_cast<const Uint8*>(s->pixels);
    for (int y = 0; y < s->h; ++y, row += s->pitch) {
        for (int x = 0; x < s->w * s->format->BytesPerPixel; ++x) {
            h = (h ^ row[x]) * 16777619u;
        }
    }
    return h;
}

void report(const char* name, const SDL_Surface* s)
{
    // Only these flags are printed, and alpha shows as 255 when SDL_SRCALPHA is off, so a
    // per-surface alpha that is set but unused does not make the two outputs differ.
    const Uint32 shown = SDL_SRCCOLORKEY | SDL_SRCALPHA | SDL_PREALLOC | SDL_RLEACCEL;
    std::printf("%-28s %dx%d bpp=%d pitch=%d flags=%08x key=%08x alpha=%d masks=%08x,%08x,%08x,%08x "
                "clip=%d,%d,%d,%d pixels=%08x\n",
                name, s->w, s->h, s->format->BitsPerPixel, s->pitch, s->flags & shown, s->format->colorkey,
                (s->flags & SDL_SRCALPHA) ? s->format->alpha : 255, s->format->Rmask, s->format->Gmask,
                s->format->Bmask, s->format->Amask, s->clip_rect.x, s->clip_rect.y, s->clip_rect.w,
                s->clip_rect.h, hashPixels(s));
}

// Printed after the call, so the rectangle shows what the call wrote back into it.
void reportRect(const char* name, int result, const SDL_Rect& r)
{
    std::printf("%-28s result=%d rect=%d,%d,%d,%d\n", name, result, r.x, r.y, r.w, r.h);
}

// A picture with a bit of everything: a gradient, magenta (the game's colour key) and black.
void paint(SDL_Surface* s)
{
    for (int y = 0; y < s->h; ++y) {
        for (int x = 0; x < s->w; ++x) {
            Uint32 p;
            // Pixels where x + y is a multiple of 5 get the key colour. Of the rest, black goes to
            // any pixel where x times y is a multiple of 7, which includes row 0 and column 0. For
            // example, (0,0) is magenta, (1,0) is black and (1,1) takes the gradient.
            if ((x + y) % 5 == 0) {
                p = SDL_MapRGB(s->format, 255, 0, 255);
            } else if ((x * y) % 7 == 0) {
                p = SDL_MapRGB(s->format, 0, 0, 0);
            } else {
                p = SDL_MapRGBA(s->format, static_cast<Uint8>(x * 37), static_cast<Uint8>(y * 53),
                                static_cast<Uint8>((x + y) * 11),
                                static_cast<Uint8>((x * 29 + y * 7) & 0xFF));
            }
            Uint8* at = static_cast<Uint8*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel;
            switch (s->format->BytesPerPixel) {
            case 1: *at = static_cast<Uint8>(p); break;
            case 2: {
                const Uint16 v = static_cast<Uint16>(p);
                std::memcpy(at, &v, 2);
                break;
            }
            case 3: std::memcpy(at, &p, 3); break;
            default: std::memcpy(at, &p, 4); break;
            }
        }
    }
}

SDL_Surface* make565(int w, int h)
{
    // A 16-bit surface with 5-6-5 red, green and blue fields and no alpha.
    return SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 16, 0xF800, 0x07E0, 0x001F, 0);
}

SDL_Surface* makeRgba(int w, int h)
{
    // A 32-bit surface with red in the lowest byte and an alpha byte at the top, the only one of
    // the three with per-pixel alpha.
    return SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000);
}

SDL_Surface* makeRgb24(int w, int h)
{
    return SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 24, 0x000000FF, 0x0000FF00, 0x00FF0000, 0);
}

// A backdrop to draw on: the same every time.
SDL_Surface* backdrop()
{
    // Red falls by 3 per column and green rises by 8 per row. At 40 by 30 they stay within 83 to
    // 200 and 0 to 232, so no channel wraps.
    SDL_Surface* s = make565(40, 30);
    for (int y = 0; y < s->h; ++y) {
        for (int x = 0; x < s->w; ++x) {
            const Uint16 v = static_cast<Uint16>(
                SDL_MapRGB(s->format, static_cast<Uint8>(200 - x * 3), static_cast<Uint8>(y * 8), 90));
            std::memcpy(static_cast<Uint8*>(s->pixels) + y * s->pitch + x * 2, &v, 2);
        }
    }
    return s;
}

// For each case, reports the picture with its key and alpha, then each blit's result and
// rectangle, then the backdrop it was drawn on.
void blitCases(const char* kind, SDL_Surface* picture)
{
    struct Case {
        const char* name;
        bool key;
        bool alpha;
        Uint8 value;
    };
    const Case cases[] = {
        {"plain", false, false, 255},        {"keyed", true, false, 255},
        {"alpha128", false, true, 128},      {"alpha77", false, true, 77},
        {"keyed+alpha200", true, true, 200}, {"alpha255", false, true, 255},
        {"keyed+alpha128", true, true, 128},
    };
    // One place is inside the backdrop, one is off its top left and one is off its bottom right.
    // With the 16 by 12 picture on the 40 by 30 backdrop, (-3,-2) comes back as 0,0,13,10 and
    // (30,25) as 30,25,10,5.
    const SDL_Rect places[] = {{5, 4, 0, 0}, {-3, -2, 0, 0}, {30, 25, 0, 0}};
    for (const Case& c : cases) {
        // Flag 0 clears the previous case's key and alpha, so each case is set from scratch on the
        // same picture.
        SDL_SetColorKey(picture, c.key ? SDL_SRCCOLORKEY : 0, SDL_MapRGB(picture->format, 255, 0, 255));
        SDL_SetAlpha(picture, c.alpha ? SDL_SRCALPHA : 0, c.value);
        char name[64];
        std::snprintf(name, sizeof name, "%s %s", kind, c.name);
        report(name, picture);
        // A fresh backdrop for each case. The four blits below land on it together, and it is
        // hashed once at the end.
        SDL_Surface* target = backdrop();
        // place is a copy, so the rectangle each blit writes back does not change the array for
        // the next case.
        for (SDL_Rect place : places) {
            const int result = SDL_BlitSurface(picture, nullptr, target, &place);
            reportRect(name, result, place);
        }
        SDL_Rect part = {3, 2, 9, 7};
        SDL_Rect at = {11, 12, 0, 0};
        reportRect(name, SDL_BlitSurface(picture, &part, target, &at), at);
        report(name, target);
        SDL_FreeSurface(target);
    }
}

// Makes one whole-picture blit at (7,5) on a fresh backdrop, so a converted picture is compared by
// what it draws and not only by its flags.
void drawnOnBackdrop(const char* name, SDL_Surface* picture)
{
    SDL_Surface* target = backdrop();
    SDL_Rect at = {7, 5, 0, 0};
    SDL_BlitSurface(picture, nullptr, target, &at);
    report(name, target);
    SDL_FreeSurface(target);
}

} // namespace

int main()
{
    if (SDL_Init(SDL_INIT_VIDEO) < 0) {
        std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Surface* screen = SDL_SetVideoMode(320, 240, 16, 0);
    if (!screen) {
        std::fprintf(stderr, "SDL_SetVideoMode: %s\n", SDL_GetError());
        return 1;
    }
    // sdl12-compat leaves a new screen's pixels as they come (the game draws every one of them
    // each frame): they are filled before they are compared.
    SDL_FillRect(screen, nullptr, SDL_MapRGB(screen->format, 30, 60, 90));
    report("screen", screen);
    std::printf("map565 %08x %08x %08x\n", SDL_MapRGB(screen->format, 255, 0, 255),
                SDL_MapRGB(screen->format, 147, 160, 206), SDL_MapRGB(screen->format, 7, 3, 250));

    const Uint32 someColours[] = {0x0000u, 0xFFFFu, 0x4208u, 0x8410u, 0xF81Fu, 0x07E0u, 0x1234u, 0xABCDu};
    // Each 16-bit value is decoded through the screen's format, so how each build widens a 5- or
    // 6-bit field to 8 bits shows in the output.
    for (Uint32 pixel : someColours) {
        Uint8 r, g, b;
        SDL_GetRGB(pixel, screen->format, &r, &g, &b);
        std::printf("rgb565 %04x %d %d %d\n", pixel, r, g, b);
    }

    // Fills, clipped to the clip rectangle, which 1.2 writes back into the caller's rectangle.
    SDL_Surface* target = backdrop();
    // With this clip, the fill at 0,0,10,10 is cut to 4,3,6,7, and the fill at -5,-5,100,100 to
    // the whole clip, 4,3,30,20.
    SDL_Rect clip = {4, 3, 30, 20};
    SDL_SetClipRect(target, &clip);
    report("clipped", target);
    const SDL_Rect fills[] = {{0, 0, 10, 10}, {-5, -5, 100, 100}, {50, 50, 4, 4}, {10, 8, 3, 2}};
    for (SDL_Rect r : fills) {
        const int result = SDL_FillRect(target, &r, SDL_MapRGB(target->format, 10, 200, 30));
        reportRect("fill", result, r);
    }
    // A null rectangle fills only the clip area. Clearing the clip before the report lets the hash
    // cover the backdrop left around it.
    SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 1, 2, 3));
    SDL_SetClipRect(target, nullptr);
    report("filled", target);
    SDL_FreeSurface(target);

    SDL_Surface* s565 = make565(16, 12);
    paint(s565);
    blitCases("565", s565);
    SDL_Surface* rgba = makeRgba(16, 12);
    paint(rgba);
    report("rgba made", rgba);
    blitCases("rgba", rgba);
    SDL_Surface* rgb = makeRgb24(16, 12);
    paint(rgb);
    blitCases("rgb24", rgb);

    // Conversions to the screen's format, as the game converts its pictures.
    SDL_Surface* sources[] = {s565, rgba, rgb};
    const char* names[] = {"convert 565", "convert rgba", "convert rgb24"};
    for (int i = 0; i < 3; ++i) {
        SDL_SetAlpha(sources[i], 0, 255);
        SDL_SetColorKey(sources[i], SDL_SRCCOLORKEY, SDL_MapRGB(sources[i]->format, 255, 0, 255));
        SDL_Surface* converted = SDL_ConvertSurface(sources[i], screen->format, SDL_HWSURFACE);
        report(names[i], converted);
        drawnOnBackdrop(names[i], converted);
        SDL_FreeSurface(converted);
        // As the game keys its pictures: with RLE asked for.
        SDL_SetColorKey(sources[i], SDL_SRCCOLORKEY | SDL_RLEACCEL,
                        SDL_MapRGB(sources[i]->format, 255, 0, 255));
        // Reported before and after one blit, so any change the blit makes to an RLE-keyed surface
        // shows in both builds' output.
        report(names[i], sources[i]);
        drawnOnBackdrop(names[i], sources[i]);
        report(names[i], sources[i]);
        converted = SDL_ConvertSurface(sources[i], screen->format, SDL_HWSURFACE);
        report(names[i], converted);
        drawnOnBackdrop(names[i], converted);
        report(names[i], converted);
        SDL_FreeSurface(converted);
        SDL_SetColorKey(sources[i], 0, 0);
        // Key off and per-surface alpha 100 on. This is also how s565 is left for the screen blit
        // after the loop.
        SDL_SetAlpha(sources[i], SDL_SRCALPHA, 100);
        converted = SDL_ConvertSurface(sources[i], screen->format, SDL_SWSURFACE);
        report(names[i], converted);
        drawnOnBackdrop(names[i], converted);
        SDL_FreeSurface(converted);
    }

    // The screen itself, drawn on and copied as the pause screen copies it.
    SDL_BlitSurface(s565, nullptr, screen, nullptr);
    // Converting the screen to its own format makes a copy of it, holding s565 blended at 0,0 with
    // the alpha 100 that the loop left on it.
    SDL_Surface* copy = SDL_ConvertSurface(screen, screen->format, SDL_SWSURFACE);
    report("screen copy", copy);
    SDL_FreeSurface(copy);

    // Key names, as the settings file spells them.
    for (int k = SDLK_FIRST; k < SDLK_LAST; ++k) {
        const char* name = SDL_GetKeyName(static_cast<SDLKey>(k));
        // Only keys that have a name are printed, so unnamed codes don't pad the output.
        if (std::strcmp(name, "unknown key") != 0) {
            std::printf("key %d %s\n", k, name);
        }
    }

    SDL_FreeSurface(s565);
    SDL_FreeSurface(rgba);
    SDL_FreeSurface(rgb);
    SDL_Quit();
    return 0;
}
