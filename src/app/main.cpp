#include "app/GameRecorder.h"
#include "app/ReplayCommands.h"
#include "app/SnakeGame.h"
#include "core/data/TextLines.h"
#include "engine/SdlClock.h"
#include "screens/StateGameover.h"

int main(int argc, char** argv)
{
    if (const int status = runReplayCommand(argc, argv); status >= 0) {
        return status;
    }
    SdlClock clock;
    // Every game played is recorded through the clock and the controls.
    GameRecorder recorder(clock);
    ClockScope useSdlClock(recorder.clock);

    SnakeGame* game = new SnakeGame("Helixir", 320, 240, FPS30);
    game->watcher = &recorder;
    game->parseArguments(argc, argv);
    if (const int failure = game->init()) {
        // A start-up failure ends the program with its code and without the shut-down sequence
        // (nothing was started that needs undoing, and no return to the console's menu).
        return failure;
    }
    // A save cut short (the power gone, the process killed) leaves its temporary file beside
    // the table; nothing else would ever remove it.
    TextLines::removeStaleTemporaries(StateGameover::SCORE_FILE);
    while (game->runFrame()) {
    }
    delete game;
    return 0;
}
