// The sound device as a browser offers it. SDL_mixer 1.2 opens it through SDL2's SDL_OpenAudio,
// which the link hands to this function first (--wrap=SDL_OpenAudio): a page plays through a
// script processor, which takes blocks of 256 to 16384 frames, a power of two, and plays at the
// page's own rate (44100 or 48000 frames a second) whatever was asked. The game's short blocks
// (128 frames at 22050, for the handheld's quick answer) become blocks of about the same length
// of time at that rate, at least 1024 frames, which a busy page still fills in time.
//
// The page's sound button mutes the device: the mixer still fills every block, as it would
// aloud, and the block is then silenced. The game's volume is told to the page as it changes
// (--wrap=Mix_VolumeMusic), for the page to show.
#include <SDL2/SDL_audio.h>
#include <cstring>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#define HELIXIR_PAGE_CALL EMSCRIPTEN_KEEPALIVE
#else
#define HELIXIR_PAGE_CALL
#endif

extern "C" int __real_SDL_OpenAudio(SDL_AudioSpec* desired, SDL_AudioSpec* obtained);
extern "C" int __real_Mix_VolumeMusic(int volume);

namespace
{
bool muted = false;
SDL_AudioCallback mixerCallback = nullptr;
Uint8 silence = 0;

void fill(void* userdata, Uint8* stream, int length)
{
    mixerCallback(userdata, stream, length);
    if (muted) {
        std::memset(stream, silence, static_cast<std::size_t>(length));
    }
}
} // namespace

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
    if (desired->callback) {
        mixerCallback = desired->callback;
        wanted.callback = fill;
        // Unsigned samples are silent at their middle value, signed ones at zero.
        silence = (desired->format == AUDIO_U8 || desired->format == AUDIO_U16LSB ||
                   desired->format == AUDIO_U16MSB)
                      ? 0x80
                      : 0;
    }
    return __real_SDL_OpenAudio(&wanted, obtained);
}

// The page's sound button: 1 mutes, 0 plays aloud again.
extern "C" HELIXIR_PAGE_CALL void helixir_page_mute(int on)
{
    muted = on != 0;
}

// SDL_mixer's MIX_MAX_VOLUME (its 1.2 header does not go with SDL2's here).
constexpr int kMixMaxVolume = 128;

extern "C" int __wrap_Mix_VolumeMusic(int volume)
{
    static int told = -1;
    const int before = __real_Mix_VolumeMusic(volume);
    const int now = volume >= 0 ? __real_Mix_VolumeMusic(-1) : before;
#ifdef __EMSCRIPTEN__
    if (now != told) {
        told = now;
        // clang-format off
        EM_ASM({ if (typeof Module.onVolume === 'function') Module.onVolume($0, $1); }, now, kMixMaxVolume);
        // clang-format on
    }
#endif
    return before;
}
