#pragma once
#include "engine/BaseState.h"

#include <memory>

// Creates the state with the given id, or null for an id that names no state.
std::unique_ptr<BaseState> createState(int id);
