#pragma once
// The mixer opened as the game opens it, on SDL's dummy audio driver (which mixes in real time),
// and WAV files written by the tests.
#include <SDL.h>
#include <SDL_mixer.h>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <thread>

namespace testaudio
{

class Mixer
{
  public:
    Mixer()
    {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) < 0) {
            ADD_FAILURE() << "SDL audio: " << SDL_GetError();
        }
        if (Mix_OpenAudio(22050, AUDIO_S16LSB, 2, 128) < 0) {
            ADD_FAILURE() << "Mix_OpenAudio: " << Mix_GetError();
        }
    }
    ~Mixer()
    {
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;
};

// A 16-bit stereo 22050 Hz WAV of `frames` sample frames; both channels of frame i hold sample(i).
inline std::string writeWav(const std::string& path, int frames,
                            const std::function<std::int16_t(int)>& sample)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        ADD_FAILURE() << "cannot write " << path;
        return path;
    }
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(frames) * 4;
    auto u32 = [f](std::uint32_t v) {
        const unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                    static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
        std::fwrite(b, 1, 4, f);
    };
    auto u16 = [f](std::uint16_t v) {
        const unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
        std::fwrite(b, 1, 2, f);
    };
    std::fwrite("RIFF", 1, 4, f);
    u32(36 + dataBytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    u32(16);
    u16(1);         // PCM
    u16(2);         // stereo
    u32(22050);     // frames per second
    u32(22050 * 4); // bytes per second
    u16(4);         // bytes per frame
    u16(16);        // bits per sample
    std::fwrite("data", 1, 4, f);
    u32(dataBytes);
    for (int i = 0; i < frames; ++i) {
        const auto s = static_cast<std::uint16_t>(sample(i));
        u16(s);
        u16(s);
    }
    std::fclose(f);
    return path;
}

// A quiet square wave of the given length in milliseconds.
inline std::string writeTone(const std::string& path, int ms)
{
    return writeWav(path, 22050 * ms / 1000,
                    [](int i) { return static_cast<std::int16_t>((i / 50) % 2 ? 3000 : -3000); });
}

// Waits on the audio thread, polling, for at most `limitMs`; true when the condition came true.
inline bool waitFor(const std::function<bool()>& condition, int limitMs = 3000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

} // namespace testaudio
