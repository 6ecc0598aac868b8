// SDL_mixer 1.2's header brackets its declarations with close_code.h: SDL2's does the same.
#include <SDL2/close_code.h>
