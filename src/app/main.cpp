#include "app/CommandLine.h"
#include "app/GameBuilder.h"
#include "app/GameRecorder.h"
#include "app/ReplayCommands.h"
#include "app/WorldWatcher.h"
#include "core/data/TextLines.h"
#include "engine/SdlClock.h"
#include "screens/StateGameover.h"

#include <cstdio>

namespace
{

// A game as the player plays it; every game played is recorded through the clock and the
// controls.
int play(const CommandLine& commandLine)
{
    SdlClock clock;
    GameRecorder recorder(clock);
    ClockScope useSdlClock(recorder.clock);

    std::unique_ptr<SnakeGame> game = buildGame(RunMode::Play, commandLine);
    game->watcher = &recorder;
    if (const int failure = game->init()) {
        // A start-up failure ends the program with its code and without the shut-down sequence
        // (nothing was started that needs undoing, and no return to the console's menu).
        game->returnToMenu = false;
        (void)game.release();
        return failure;
    }
    // A save cut short (the power gone, the process killed) leaves its temporary file beside
    // the table; nothing else would ever remove it.
    TextLines::removeStaleTemporaries(StateGameover::SCORE_FILE);
    // The world table, when the player set one: games go there from the player's folder.
    const std::unique_ptr<WorldLink> world = WorldLink::forGame(*game, recorder);
    while (game->runFrame()) {
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // One reading of the command line for every kind of run: unknown options are said whatever
    // the run, and --help and --version win wherever they stand.
    const CommandLine commandLine = parseCommandLine(argc, argv, stdout);
    if (answerCommandLine(commandLine, stdout)) {
        return 0;
    }
    if (const int refused = refuseCommandLine(commandLine, stderr)) {
        return refused;
    }
    if (commandLine.world) {
        return showWorldTable(stdout, stderr);
    }
    if (commandLine.verify) {
        return verifyReplay(*commandLine.verify, stdout, stderr);
    }
    if (commandLine.replay) {
        return watchReplay(*commandLine.replay, commandLine.speed.value_or(1), commandLine);
    }
    return play(commandLine);
}
