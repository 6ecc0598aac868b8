#pragma once
#include "engine/Engine.h"

// The game's engine: its start-up asks for the title screen, and its factory knows every screen.
class SnakeGame final : public Engine {
public:
    SnakeGame(const std::string& caption, int width, int height, int unit);

    void init() override;
    void switchState() override;
};
