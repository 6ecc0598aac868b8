// SDL_mixer 1.2's header brackets its declarations with begin_code.h: SDL2's does the same.
#include <SDL2/begin_code.h>
