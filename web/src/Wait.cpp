// SDL_Delay in the page: the link hands the program's calls to this function first
// (--wrap=SDL_Delay); web/wait.js says why the wait is its own.
#include <SDL2/SDL_stdinc.h>

extern "C" void helixir_wait(Uint32 ms);

extern "C" void __wrap_SDL_Delay(Uint32 ms)
{
    helixir_wait(ms);
}
