// What the parts of the SDL 1.2 layer share. Sees SDL2 and the 1.2 interface at once: SDL2's names
// are the global ones, the 1.2 names those of namespace sdl12.
#ifndef HELIXIR_WEB_SDL12_LAYER_H
#define HELIXIR_WEB_SDL12_LAYER_H

#include <SDL2/SDL.h>

// SDL2's values the layer needs under names the 1.2 interface takes for its own.
constexpr Uint32 kSdl2Prealloc = SDL_PREALLOC;

// SDL2 macros whose names the 1.2 interface uses for its own values.
#undef SDL_INIT_TIMER
#undef SDL_INIT_AUDIO
#undef SDL_INIT_VIDEO
#undef SDL_INIT_JOYSTICK
#undef SDL_INIT_NOPARACHUTE
#undef SDL_INIT_EVERYTHING
#undef SDL_SWSURFACE
#undef SDL_PREALLOC
#undef SDL_RLEACCEL
#undef SDL_MUSTLOCK
#undef SDL_BlitSurface
#undef KMOD_RESERVED
#undef SDL_RELEASED
#undef SDL_PRESSED

#define HELIXIR_WEB_SDL12_INTERNAL
#include "../include/SDL.h"
#include "../include/SDL_observer.h"

namespace sdl12
{
// A 1.2 surface over an SDL2 surface, which it owns from now on; its flags, colour key and alpha
// are read from the SDL2 surface's own settings, as 1.2 would have set them. Null stays null.
SDL_Surface* wrapSurface(::SDL_Surface* surface);
inline ::SDL_Surface* inner(const SDL_Surface* surface)
{
    return static_cast<::SDL_Surface*>(surface->sdl2);
}
// Starts SDL2's video for the layer, once (SDL_Init without video does not).
bool videoStarted();
// The program's observer, or null.
extern const SDL_Observer* observer;
// Events are the part of the layer that keeps the window's state.
void noteWindow(::SDL_Window* window);
} // namespace sdl12

#endif
