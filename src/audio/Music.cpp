#include "audio/Music.h"

#include "audio/MixerFile.h"

bool Music::load(const std::string& path)
{
    free();
    // The mixer tells the kind of music from the file's first bytes and closes the stream with
    // the track.
    track.reset(
        loadMixerFile(path, [](SDL_RWops* stream) { return Mix_LoadMUSType_RW(stream, MUS_NONE, 1); }));
    return track != nullptr;
}

void Music::play()
{
    // The mixer keeps its paused flag after paused music was halted or freed; with nothing left
    // to resume, the track starts instead of staying silent.
    if (Mix_PausedMusic() && Mix_PlayingMusic()) {
        Mix_ResumeMusic();
    } else {
        Mix_PlayMusic(track, loops);
    }
}

void Music::pause()
{
    if (Mix_PlayingMusic()) {
        Mix_PauseMusic();
    }
}

void Music::stop()
{
    Mix_HaltMusic();
}

void Music::fadeOut(int ms)
{
    Mix_FadeOutMusic(ms);
}

void Music::setLoop(bool loop)
{
    loops = loop ? -1 : 1;
}

void Music::setLoops(int n)
{
    loops = n;
}

void Music::setVolume(int volume)
{
    Mix_VolumeMusic(volume);
}

bool Music::isPlaying() const
{
    return Mix_PlayingMusic() != 0;
}

bool Music::isPaused() const
{
    return Mix_PausedMusic() != 0;
}

void Music::free()
{
    track.reset();
}
