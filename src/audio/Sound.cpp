#include "audio/Sound.h"

#include "core/data/RegularFile.h"

#include <cstdio>
#include <utility>

Sound::~Sound()
{
    free();
}

Sound::Sound(Sound&& other) noexcept
    : chunk(std::exchange(other.chunk, nullptr)), channel(std::exchange(other.channel, -1)),
      loops(other.loops)
{
}

Sound& Sound::operator=(Sound&& other) noexcept
{
    if (this != &other) {
        free();
        chunk = std::exchange(other.chunk, nullptr);
        channel = std::exchange(other.channel, -1);
        loops = other.loops;
    }
    return *this;
}

bool Sound::load(const std::string& path)
{
    free();
    channel = -1;
    // SDL opens the path itself: a FIFO would block it, so only files reach it.
    if (isNonRegularFile(path)) {
        std::fprintf(stderr, "Error: '%s' could not be opened: %s\n", path.c_str(), NOT_A_REGULAR_FILE);
        return false;
    }
    chunk = Mix_LoadWAV_RW(SDL_RWFromFile(path.c_str(), "rb"), 1);
    // Without a sound device the game is silent on purpose; only a file at fault is reported.
    if (!chunk && Mix_QuerySpec(nullptr, nullptr, nullptr) != 0) {
        std::fprintf(stderr, "Error: '%s' could not be opened: %s\n", path.c_str(), Mix_GetError());
    }
    return chunk != nullptr;
}

void Sound::play()
{
    if (channel != -1 && Mix_Paused(channel)) {
        Mix_Resume(channel);
        return;
    }
    if (channel != -1 && Mix_Playing(channel)) {
        return; // already sounding: a repeated trigger is dropped
    }
    channel = Mix_PlayChannelTimed(channel, chunk, loops, -1);
}

void Sound::pause()
{
    if (channel != -1 && Mix_Playing(channel)) {
        Mix_Pause(channel);
    }
}

void Sound::stop()
{
    if (channel != -1) {
        Mix_HaltChannel(channel);
    }
}

bool Sound::isPlaying() const
{
    return channel != -1 && Mix_Playing(channel) != 0;
}

bool Sound::isPaused() const
{
    return channel != -1 && Mix_Paused(channel) != 0;
}

void Sound::free()
{
    if (chunk) {
        Mix_FreeChunk(chunk);
        chunk = nullptr;
    }
}
