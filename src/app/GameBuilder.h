#pragma once
#include "app/CommandLine.h"
#include "app/SnakeGame.h"

#include <memory>

// Every run of the game is made here: playing, watching a replay, checking one, the in-process
// tests and the benchmarks. What each kind of run reads and shows is one line of the table in
// GameBuilder.cpp.
enum class RunMode { Play, Watch, Verify, Test, Bench };

struct RunReads {
    // The player's settings file (keys, volume, window scale, fullscreen), written back at the
    // end with what the player changed; without it the game's own keys and the mixer's volume.
    bool settings;
    // The command line's window options (--scale, --fullscreen, --window) and -r.
    bool commandLine;
    // Frames are shown; without, the game draws them (as it must: drawing takes random numbers)
    // into memory on SDL's dummy drivers, and plays nothing.
    bool window;
    // Pictures and sounds that cannot be opened are said on standard error.
    bool loadMessages;
    // The screen the run begins with, and the screens it can show.
    int firstState;
    Engine::StateFactory screens;
};

// What a kind of run reads and shows.
const RunReads& runReads(RunMode mode);

// The game for a run of this kind, to be started with init(). The command line counts only where
// the run reads it.
std::unique_ptr<SnakeGame> buildGame(RunMode mode, const CommandLine& commandLine = CommandLine());
