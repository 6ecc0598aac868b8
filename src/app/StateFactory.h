#pragma once
#include "engine/BaseState.h"

#include <memory>

// Creates the state with the given id, or null for an id that names no state.
std::unique_ptr<BaseState> createState(int id);

// Only the game itself (STATE_MAIN); null for every other id, which ends the program: a run
// that checks a recorded game ends when the game hands on.
std::unique_ptr<BaseState> createGameOnly(int id);
