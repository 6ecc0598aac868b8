#include "engine/SdlClock.h"

#include <SDL.h>
#include <ctime>

std::uint32_t SdlClock::ticks()
{
    return SDL_GetTicks();
}

void SdlClock::delay(std::uint32_t ms)
{
    SDL_Delay(ms);
}

long SdlClock::seconds()
{
    return static_cast<long>(std::time(nullptr));
}
