// SDL_image's and SDL_ttf's calls that return a surface: SDL2_image and SDL2_ttf make it, and it
// is handed over as a 1.2 surface with the colour key SDL2 gave it (a picture's transparent
// palette entry, a text's background).
#include "Layer.h"

#include <SDL2/SDL_image.h>
#include <SDL2/SDL_ttf.h>
// The 1.2 interface has these as functions of its own.
#undef IMG_GetError
#undef TTF_GetError

#include "../include/SDL_image.h"
#include "../include/SDL_ttf.h"

namespace sdl12
{
SDL_Surface* IMG_LoadTyped_RW(SDL_RWops* src, int freesrc, const char* type)
{
    return wrapSurface(::IMG_LoadTyped_RW(src, freesrc, type));
}

SDL_Surface* IMG_Load_RW(SDL_RWops* src, int freesrc)
{
    return wrapSurface(::IMG_Load_RW(src, freesrc));
}

SDL_Surface* IMG_Load(const char* file)
{
    return wrapSurface(::IMG_Load(file));
}

SDL_Surface* TTF_RenderText_Solid(TTF_Font* font, const char* text, SDL_Color fg)
{
    const ::SDL_Color colour{fg.r, fg.g, fg.b, 255};
    SDL_Surface* rendered = wrapSurface(::TTF_RenderText_Solid(font, text, colour));
    if (rendered && observer && observer->textRendered) {
        observer->textRendered(rendered);
    }
    return rendered;
}
} // namespace sdl12
