// The SDL_image 1.2 calls the game makes, for the browser build: SDL2_image loads the picture and
// this layer hands it over as a 1.2 surface.
#ifndef HELIXIR_WEB_SDL12_IMAGE_H
#define HELIXIR_WEB_SDL12_IMAGE_H

#include "SDL.h"

namespace sdl12
{
SDL_Surface* IMG_LoadTyped_RW(SDL_RWops* src, int freesrc, const char* type);
SDL_Surface* IMG_Load_RW(SDL_RWops* src, int freesrc);
SDL_Surface* IMG_Load(const char* file);
inline const char* IMG_GetError()
{
    return SDL_GetError();
}
} // namespace sdl12

#endif
