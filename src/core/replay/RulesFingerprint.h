#pragma once
#include <cstdint>

// A number that changes when the rules of the game change: a few hundred frames of the playfield
// rules, for each character and for the demo, on a fixed clock, hashed frame by frame. A replay
// made under other rules would play out differently, so it carries this number and is refused
// when it does not match. Computed once per run (a few milliseconds); it reseeds the random
// numbers, so it is taken before a game starts.
std::uint32_t rulesFingerprint();
