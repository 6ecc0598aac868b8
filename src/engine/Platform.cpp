#include "engine/Platform.h"

#include <SDL.h>
#include <cstdlib>
#include <unistd.h>

namespace Platform {

void prepareEnvironment()
{
#ifndef HELIXIR_HANDHELD
    // The last argument 0 keeps whatever the user set.
    setenv("SDL12COMPAT_WINDOW_SCALING", "3", 0);
    setenv("SDL12COMPAT_SCALE_METHOD", "nearest", 0);
    setenv("SDL12COMPAT_USE_GAME_CONTROLLERS", "1", 0);
#endif
}

void afterVideoMode(const char* caption)
{
#ifndef HELIXIR_HANDHELD
    SDL_WM_SetCaption(caption, caption);
#else
    (void)caption;
#endif
}

bool startAudio()
{
    return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

void returnToMenu()
{
    // Fixed paths only; nothing from the outside reaches these calls.
    if (chdir("/usr/gp2x") == 0) {
        execl("/usr/gp2x/gp2xmenu", "/usr/gp2x/gp2xmenu", static_cast<char*>(nullptr));
    }
}

} // namespace Platform
