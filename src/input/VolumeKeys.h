#pragma once

#include <functional>

// The volume keys of a keyboard or a handheld. SDL 1.2 has no key for them: sdl12-compat hands
// them to the game as an unknown key with no scancode, so the two cannot be told apart. SDL2,
// which sdl12-compat runs on, sees them as the volume-up and volume-down scancodes, from X11 as
// from a handheld's evdev input. An event watch on that SDL2 notes their presses and releases,
// and Controls applies them as the volume buttons. Where SDL2 is not underneath (SDL 1.2 itself,
// as on the old console), nothing is watched.
namespace VolumeKeys
{
// Watches SDL2's events from now until SDL stops; call after SDL_Init, again after each new
// start of SDL. False where there is no SDL2 to watch.
bool watch();

// Hands over the presses and releases noted since the last call, in order: use(up, pressed),
// with up true for volume up and false for volume down.
void drain(const std::function<void(bool up, bool pressed)>& use);
} // namespace VolumeKeys
