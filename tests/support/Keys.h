#pragma once
// The desktop keys the integration tests press for the game's buttons (the README's controls table).
#include <SDL.h>

namespace testsupport::keys
{

constexpr SDLKey kUp = SDLK_UP;
constexpr SDLKey kDown = SDLK_DOWN;
constexpr SDLKey kLeft = SDLK_LEFT;
constexpr SDLKey kRight = SDLK_RIGHT;
constexpr SDLKey kConfirm = SDLK_RETURN; // B
constexpr SDLKey kBack = SDLK_BACKSPACE; // X
constexpr SDLKey kStart = SDLK_ESCAPE;   // Start

} // namespace testsupport::keys
