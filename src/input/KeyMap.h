#pragma once
#include "input/Controls.h"

#include <SDL.h>
#include <cstdint>
#include <string>
#include <vector>

// The desktop keyboard: which game buttons, and whether the fullscreen switch, each key drives.
// It starts with the game's own keys (ButtonMap::key, F11 and Alt+Enter for fullscreen); the
// player may give a button keys of its own, which replace the game's keys for that button only.
// A key the player names drives only the buttons the player names it for.
class KeyMap
{
  public:
    // The fullscreen switch, as one more action after the Controls flags.
    static constexpr int FULLSCREEN = Controls::FLAG_COUNT;
    static constexpr int ACTION_COUNT = Controls::FLAG_COUNT + 1;

    KeyMap();

    // The actions of a key going down or up (bit n for Controls flag n, bit FULLSCREEN for the
    // switch), with the modifiers held.
    std::uint32_t actions(SDLKey key, SDLMod modifiers) const;

    // Gives the button (by its settings name, e.g. "b", "up_left", "fullscreen") these keys,
    // replacing its own. Returns false for a button name the game does not have.
    bool bind(const std::string& button, const std::vector<SDLKey>& keys);

    // The action of a button's settings name, or -1.
    static int actionByName(const std::string& button);
    // The key SDL calls by this name (any case), or SDLK_UNKNOWN.
    static SDLKey keyByName(const std::string& name);

  private:
    std::uint32_t gameKeys[SDLK_LAST];
    std::uint32_t playerKeys[SDLK_LAST];
    std::uint32_t rebound = 0; // the actions that have the player's keys
};
