#pragma once
#include "graphics/SdlHandle.h"

#include <SDL_mixer.h>
#include <string>

// One sound effect (a WAV sample) played on a mixer channel. The first play takes the first free
// channel; later plays use that same channel again. A sound that is still sounding is not
// restarted. Owns its sample: not copyable; moving hands it over.
class Sound
{
  public:
    SdlHandle<Mix_Chunk, Mix_FreeChunk> chunk;
    int channel = -1; // where the sound last started; -1 before the first successful play
    int loops = 0;    // always 0: a sound plays once

    // Loads a sample, freeing one loaded before; the sound has no channel afterwards.
    // A sample that cannot be loaded prints "Error: '<path>' could not be opened: <reason>" on
    // standard error and returns false; without a sound device it fails silently.
    bool load(const std::string& path);
    void play();
    void pause();
    void stop();
    bool isPlaying() const;
    bool isPaused() const;
    void free();
};
