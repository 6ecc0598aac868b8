#pragma once
#include "app/CommandLine.h"
#include "engine/Engine.h"

// The game: the engine, starting with the title screen, with the factory that knows every screen.
class SnakeGame final : public Engine
{
  public:
    // What this run's command line asked for (parseArguments fills it in).
    CommandLine commandLine;

    SnakeGame(const std::string& caption, int width, int height, int unit);

    // The game's own options (see CommandLine.h); -r sets returnToMenu as it always did.
    void parseArguments(int argc, char** argv) override;
};
