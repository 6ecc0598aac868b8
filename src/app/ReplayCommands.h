#pragma once
#include "app/CommandLine.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// The runs that watch and prove recorded games (--replay FILE [--speed N], --verify FILE).

// What re-running a recorded game found.
struct ReplayCheck {
    enum Verdict {
        PROVEN,  // the recorded score is the score the game reaches
        REFUTED, // it is not
        REFUSED, // the bytes cannot be used (not a replay, damaged, other rules), or the game could not start
    };
    Verdict verdict = REFUSED;
    int character = 0;   // as recorded (1 Speed, 2 Poison, 3 Strength); 0 when refused
    unsigned frames = 0; // frames the check played
    unsigned score = 0;  // the score the game reached
    // The verdict's sentence as --verify prints it ("Verified: ...", "Not verified: ..."), or, when
    // refused, why.
    std::string sentence;
};

// Re-runs the recorded game held in `bytes` as fast as the machine allows, without a window.
ReplayCheck checkReplay(const std::vector<std::uint8_t>& bytes);

// The name of a recorded character ("Speed", "Poison", "Strength"; "none" for anything else).
const char* characterName(int character);

// Re-runs a recorded game as fast as the machine allows and prints its character, frames and
// score to `out`. 0: the recorded score is what the game reaches; 1: it is not (both are said);
// 2: the file cannot be used (the reason goes to `err`).
int verifyReplay(const std::string& path, std::FILE* out, std::FILE* err);

// Watches a recorded game in the window, with the player's settings and the command line's
// window options; returns the program's exit code.
int watchReplay(const std::string& path, unsigned speed, const CommandLine& commandLine);
