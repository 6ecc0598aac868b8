#pragma once
#include <string>

// A record handed from one game state to the next at a state change.
struct StateParam {
    int intValue = 0;
    float floatValue = 0.0f;
    std::string text = "NONE";
};
