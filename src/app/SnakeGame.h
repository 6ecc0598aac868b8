#pragma once
#include "engine/Engine.h"

// The game: the engine, starting with the title screen, with the factory that knows every screen.
class SnakeGame final : public Engine
{
  public:
    SnakeGame(const std::string& caption, int width, int height, int unit);
};
