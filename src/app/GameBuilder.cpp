#include "app/GameBuilder.h"

#include "app/StateFactory.h"

#include <cstdio>
#include <cstdlib>

namespace
{

struct ModeReads {
    RunMode mode;
    RunReads reads;
};

// clang-format off
const ModeReads kRuns[] = {
    //                 settings command line window  load messages first screen  screens
    {RunMode::Play,   {true,    true,        true,   true,         STATE_TITLE, createState}},
    // Watching is a run of the player's: their keys and volume, and after the replay their game.
    {RunMode::Watch,  {true,    true,        true,   true,         STATE_MAIN,  createState}},
    // A check reads nothing of the player's and ends when the recorded game hands on.
    {RunMode::Verify, {false,   false,       false,  false,        STATE_MAIN,  createGameOnly}},
    {RunMode::Test,   {false,   false,       true,   true,         STATE_TITLE, createState}},
    {RunMode::Bench,  {false,   false,       true,   true,         STATE_TITLE, createState}},
};
// clang-format on

} // namespace

const RunReads& runReads(RunMode mode)
{
    for (const ModeReads& run : kRuns) {
        if (run.mode == mode) {
            return run.reads;
        }
    }
    return kRuns[0].reads;
}

std::unique_ptr<SnakeGame> buildGame(RunMode mode, const CommandLine& commandLine)
{
    const RunReads& reads = runReads(mode);
    if (!reads.window) {
        // SDL's dummy drivers draw into memory and play nothing, wherever the run is started.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    auto game = std::make_unique<SnakeGame>("Helixir", 320, 240, FPS30);
    game->firstState = reads.firstState;
    game->stateFactory = reads.screens;
    game->showFrames = reads.window;
    if (reads.commandLine) {
        game->commandLine = commandLine;
        game->returnToMenu = commandLine.returnToMenu;
    }
#ifndef HELIXIR_HANDHELD
    if (reads.settings) {
        game->settingsPath = SnakeGame::userSettingsPath();
        if (game->settingsPath.empty()) {
            std::fprintf(stderr,
                         "Settings are not kept: no home folder is known; set HOME or XDG_CONFIG_HOME\n");
        }
    }
#endif
    if (!reads.loadMessages) {
        game->quietDataFiles = std::make_unique<QuietDataFiles>();
    }
    return game;
}
