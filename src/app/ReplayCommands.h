#pragma once
#include "app/CommandLine.h"

#include <cstdio>
#include <string>

// The runs that watch and prove recorded games (--replay FILE [--speed N], --verify FILE).

// Re-runs a recorded game as fast as the machine allows and prints its character, frames and
// score to `out`. 0: the recorded score is what the game reaches; 1: it is not (both are said);
// 2: the file cannot be used (the reason goes to `err`).
int verifyReplay(const std::string& path, std::FILE* out, std::FILE* err);

// Watches a recorded game in the window, with the player's settings and the command line's
// window options; returns the program's exit code.
int watchReplay(const std::string& path, unsigned speed, const CommandLine& commandLine);
