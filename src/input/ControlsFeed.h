#pragma once
#include <cstdint>

// Sees the buttons held after each Controls::update() (bit n for Controls::Flag n) and decides
// what the game sees: a recording notes them and hands them on, a replay hands back the recorded
// ones instead. `focusLost` tells that the window went to the background in that update (a
// replay's viewer pauses then; the game's own pause is already in `held`, as a Start press).
class ControlsFeed
{
  public:
    virtual ~ControlsFeed() = default;
    virtual std::uint32_t afterUpdate(std::uint32_t held, bool focusLost) = 0;
};
