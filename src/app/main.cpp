#include "app/SnakeGame.h"
#include "engine/SdlClock.h"

int main(int argc, char** argv)
{
    SdlClock clock;
    ClockScope useSdlClock(clock);

    SnakeGame* game = new SnakeGame("Helixir", 320, 240, FPS30);
    game->parseArguments(argc, argv);
    if (answerCommandLine(game->commandLine, stdout)) {
        // --help or --version: answered, and nothing was started that shut-down must undo.
        game->returnToMenu = false;
        delete game;
        return 0;
    }
#ifndef HELIXIR_HANDHELD
    game->settingsPath = SnakeGame::userSettingsPath();
#endif
    if (const int failure = game->init()) {
        // A start-up failure ends the program with its code and without the shut-down sequence
        // (nothing was started that needs undoing, and no return to the console's menu).
        return failure;
    }
    while (game->runFrame()) {
    }
    delete game;
    return 0;
}
