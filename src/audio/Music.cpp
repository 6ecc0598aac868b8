#include "audio/Music.h"

#include "core/data/RegularFile.h"

#include <cstdio>
#include <utility>

Music::~Music()
{
    free();
}

Music::Music(Music&& other) noexcept : track(std::exchange(other.track, nullptr)), loops(other.loops) {}

Music& Music::operator=(Music&& other) noexcept
{
    if (this != &other) {
        free();
        track = std::exchange(other.track, nullptr);
        loops = other.loops;
    }
    return *this;
}

bool Music::load(const std::string& path)
{
    free();
    // The mixer opens the path itself: a FIFO would block it, so only files reach it.
    if (isNonRegularFile(path)) {
        std::fprintf(stderr, "Error: '%s' could not be opened: %s\n", path.c_str(), NOT_A_REGULAR_FILE);
        return false;
    }
    track = Mix_LoadMUS(path.c_str());
    // Without a sound device the game is silent on purpose; only a file at fault is reported.
    if (!track && Mix_QuerySpec(nullptr, nullptr, nullptr) != 0) {
        std::fprintf(stderr, "Error: '%s' could not be opened: %s\n", path.c_str(), Mix_GetError());
    }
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
    if (track) {
        Mix_FreeMusic(track);
        track = nullptr;
    }
}
