// The sound device as a browser offers it. SDL_mixer 1.2 opens it through SDL2's SDL_OpenAudio,
// which the link hands to this function first (--wrap=SDL_OpenAudio): a page plays through a
// script processor, which takes blocks of 256 to 16384 frames, a power of two, and plays at the
// page's own rate (44100 or 48000 frames a second) whatever was asked. The game's short blocks
// (128 frames at 22050, for the handheld's quick answer) become blocks of about the same length
// of time at that rate, at least 1024 frames, which a busy page still fills in time.
#include <SDL2/SDL_audio.h>

extern "C" int __real_SDL_OpenAudio(SDL_AudioSpec* desired, SDL_AudioSpec* obtained);

extern "C" int __wrap_SDL_OpenAudio(SDL_AudioSpec* desired, SDL_AudioSpec* obtained)
{
    if (!desired) {
        return __real_SDL_OpenAudio(desired, obtained);
    }
    constexpr int kPageRate = 48000;
    constexpr Uint16 kFewest = 1024;
    constexpr Uint16 kMost = 16384;
    SDL_AudioSpec wanted = *desired;
    const long frames =
        desired->freq > 0 ? static_cast<long>(desired->samples) * kPageRate / desired->freq : 0;
    Uint16 samples = kFewest;
    while (samples < frames && samples < kMost) {
        samples = static_cast<Uint16>(samples * 2);
    }
    wanted.samples = samples;
    return __real_SDL_OpenAudio(&wanted, obtained);
}
