/*
 * Runs the game on SDL's clock: it builds, configures and starts the engine, then loops until
 * runFrame returns false.
 */
#include "engine/SdlClock.h"
#include "engine/SnakeGame.h"

int main(int argc, char** argv)
{
    SdlClock clock;
    ClockScope useSdlClock(clock);

    SnakeGame* game = new SnakeGame("Helixir", 320, 240, FPS30);
    game->parseArguments(argc, argv);
    game->init();
    while (game->runFrame()) {
    }
    delete game;
    return 0;
}
