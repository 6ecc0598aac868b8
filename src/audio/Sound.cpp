/*
 * Wraps one mixer sample and the channel it last played on. Play resumes a paused sound, leaves
 * one that is still sounding alone, or starts it on its remembered channel, which is the first
 * free one while the channel is -1.
 */
#include "audio/Sound.h"

#include "audio/MixerFile.h"

bool Sound::load(const std::string& path)
{
    free();
    // A newly loaded sample has no channel, so its first play takes a free one.
    channel = -1;
    chunk.reset(loadMixerFile(path, [](SDL_RWops* stream) { return Mix_LoadWAV_RW(stream, 1); }));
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
    chunk.reset();
}
