/*
 * Gives the game SDL's millisecond ticks and delay, and the wall-clock second, which the
 * constructor can fix once from HELIXIR_FIXED_SECONDS.
 */
#include "engine/SdlClock.h"

#include <SDL.h>
#include <cstdlib>
#include <ctime>

SdlClock::SdlClock() : fixedSeconds(-1)
{
    if (const char* fixed = std::getenv("HELIXIR_FIXED_SECONDS")) {
        char* end = nullptr;
        const long value = std::strtol(fixed, &end, 10);
        // Trailing text ("12x") or a negative value leaves the real clock in use.
        if (end != fixed && *end == '\0' && value >= 0) {
            fixedSeconds = value;
        }
    }
}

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
    if (fixedSeconds >= 0) {
        return fixedSeconds;
    }
    return static_cast<long>(std::time(nullptr));
}
