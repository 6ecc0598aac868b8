#pragma once
#include "graphics/SdlHandle.h"

#include <SDL_mixer.h>
#include <string>

// One music track (XM, MOD or Ogg Vorbis) on the mixer's music stream. Volume, playing and
// paused belong to the mixer as a whole and act on whatever music is playing. Owns its track:
// not copyable; moving hands the track over.
class Music
{
  public:
    SdlHandle<Mix_Music, Mix_FreeMusic> track;
    int loops = -1; // -1 repeats for ever, 1 plays once

    // Loads a track, freeing one loaded before. A track that cannot be loaded prints
    // "Error: '<path>' could not be opened: <reason>" on standard error and returns false;
    // without a sound device it fails silently.
    bool load(const std::string& path);
    // Resumes paused music; otherwise starts this track from its beginning.
    void play();
    void pause();
    void stop();
    void fadeOut(int ms);
    void setLoop(bool loop); // -1 for true, 1 (once) for false
    void setLoops(int n);
    void setVolume(int volume); // 0..128; the mixer clamps above
    bool isPlaying() const;
    bool isPaused() const;
    void free();
};
