#pragma once

#include <functional>

// The console's buttons pressed by controls drawn on the screen rather than through SDL's events:
// the browser page's touch controls. They press the game's own buttons, whatever keys the player
// gave those buttons. A press or a release is noted here, on the thread that runs the game, and
// Controls applies the ones noted since its last update, in order, as it applies a key's.
namespace OnScreenButtons
{
// Notes a press (pressed true) or a release of a button, given by its Controls::Flag number (the
// numbers a replay keeps the buttons by). False for a number that is no button.
bool note(int button, bool pressed);

// Hands over the presses and releases noted since the last call, in order.
void drain(const std::function<void(int button, bool pressed)>& use);
} // namespace OnScreenButtons
