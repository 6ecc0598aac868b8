// SDL_mixer 1.2's header asks for SDL_types.h: SDL2's is the same interface.
#include <SDL2/SDL_types.h>
