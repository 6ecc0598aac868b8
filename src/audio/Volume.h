#pragma once
#include "audio/Music.h"
#include "audio/Sound.h"
#include "input/Controls.h"

#include <functional>
#include <initializer_list>

// The game's one volume: the volume buttons change the music volume, and sound effects follow
// it. Every state calls these rather than repeating them.
namespace Volume
{

// The volume buttons, once per frame after the controls were updated: volume up raises the
// music volume by 2 while it is below 128; otherwise volume down lowers it by 2 while it is not 0.
void applyButtons(const Controls& controls, Music& music);

// Sets each sound's channel to the music volume. A sound that has not played yet has channel -1,
// which sets every mixer channel.
void soundsFollowMusic(std::initializer_list<std::reference_wrapper<Sound>> sounds);

// The same, and writes the music volume back to the music (the title and game states do).
void soundsFollowMusic(Music& music, std::initializer_list<std::reference_wrapper<Sound>> sounds);

} // namespace Volume
