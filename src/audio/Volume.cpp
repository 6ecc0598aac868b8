#include "audio/Volume.h"

namespace Volume
{

namespace
{
constexpr unsigned kMaxVolume = MIX_MAX_VOLUME;
constexpr int kStep = 2;
} // namespace

void applyButtons(const Controls& controls, Music& music)
{
    const int volume = Mix_VolumeMusic(-1);
    if (controls.volumeUp && static_cast<unsigned>(volume) < kMaxVolume) {
        music.setVolume(volume + kStep);
    } else if (controls.volumeDown && volume != 0) {
        music.setVolume(volume - kStep);
    }
}

void soundsFollowMusic(std::initializer_list<std::reference_wrapper<Sound>> sounds)
{
    // Without a sound device the mixer has no channels to set, and SDL_mixer 1.2 divides by its
    // channel count when asked for all of them (a sound that never played has channel -1): on
    // WebAssembly that division traps and ends the game.
    if (Mix_QuerySpec(nullptr, nullptr, nullptr) == 0) {
        return;
    }
    const int volume = Mix_VolumeMusic(-1);
    for (Sound& sound : sounds) {
        Mix_Volume(sound.channel, volume);
    }
}

void soundsFollowMusic(Music& music, std::initializer_list<std::reference_wrapper<Sound>> sounds)
{
    soundsFollowMusic(sounds);
    music.setVolume(Mix_VolumeMusic(-1));
}

} // namespace Volume
