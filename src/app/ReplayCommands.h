#pragma once
#include <cstdio>
#include <string>

// The command-line options that watch and prove recorded games:
//   --replay FILE [--speed N]   watch a replay in the window, N times as fast (1 to 8)
//   --verify FILE               re-run it without window or sound and check its score
// Runs what the command line asks and returns the exit code, or -1 when it asks for neither (the
// game starts as usual).
int runReplayCommand(int argc, char** argv);

// Re-runs a recorded game as fast as the machine allows and prints its character, frames and
// score to `out`. 0: the recorded score is what the game reaches; 1: it is not (both are said);
// 2: the file cannot be used (the reason goes to `err`).
int verifyReplay(const std::string& path, std::FILE* out, std::FILE* err);

// Watches a recorded game in the window; returns the program's exit code.
int watchReplay(const std::string& path, unsigned speed);
