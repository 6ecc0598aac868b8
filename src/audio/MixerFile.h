#pragma once
#include "graphics/DataFile.h"

#include <SDL_mixer.h>
#include <string>

// Loads a sample or a track with `load`, which takes the opened stream and closes it. Without a
// sound device the game is silent on purpose: nothing is loaded (the music decoders are not set up
// then), and only a file at fault is reported (something that is not a regular file), not every
// sound that cannot play.
template <typename Load> auto loadMixerFile(const std::string& path, Load load) -> decltype(load(nullptr))
{
    const bool device = Mix_QuerySpec(nullptr, nullptr, nullptr) != 0;
    SDL_RWops* stream = openDataFile(path, !device);
    if (!stream) {
        return nullptr;
    }
    if (!device) {
        SDL_RWclose(stream);
        return nullptr;
    }
    auto loaded = load(stream);
    if (!loaded) {
        reportUnreadable(path, Mix_GetError());
    }
    return loaded;
}
