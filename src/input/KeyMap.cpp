/*
 * Gives each SDL key a bit mask of actions. The constructor fills gameKeys from ButtonMap's
 * defaults and adds fullscreen to F11. bind() writes the player's keys for one action into
 * playerKeys and marks that action in rebound. actions() prefers a key's own player mask whole;
 * otherwise it uses the game's mask minus every rebound action. The two name look-ups turn
 * settings words into action numbers and SDL keys, ignoring case.
 */
#include "input/KeyMap.h"

#include "input/ButtonMap.h"

#include <cctype>
#include <cstring>

namespace
{

// The buttons' names in the settings file, in the order of the actions.
constexpr const char* kActionNames[KeyMap::ACTION_COUNT] = {
    "start", "select", "up", "down", "left", "right", "up_left",   "up_right",    "down_left",   "down_right",
    "a",     "b",      "x",  "y",    "l",    "r",     "volume_up", "volume_down", "stick_press", "fullscreen",
};

// Action numbers run 0 to ACTION_COUNT - 1, which is 19 for FULLSCREEN, so every action fits in a
// 32-bit mask.
constexpr std::uint32_t bit(int action)
{
    return 1u << action;
}

// The lengths are compared first, so a name that is only a prefix of the other never matches.
bool sameName(const char* a, const std::string& b)
{
    if (std::strlen(a) != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < b.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

} // namespace

KeyMap::KeyMap()
{
    for (int k = 0; k < SDLK_LAST; ++k) {
        const Controls::Flag f = ButtonMap::key(static_cast<SDLKey>(k));
        gameKeys[k] = f == Controls::NO_FLAG ? 0 : bit(f);
        playerKeys[k] = 0;
    }
    gameKeys[SDLK_F11] |= bit(FULLSCREEN);
}

std::uint32_t KeyMap::actions(SDLKey key, SDLMod modifiers) const
{
    if (key <= SDLK_UNKNOWN || key >= SDLK_LAST) {
        return 0;
    }
    // A key the player bound drives only the player's actions. If the player binds Z to "a", Z
    // loses whatever the game's map gave it.
    if (playerKeys[key]) {
        return playerKeys[key];
    }
    // Alt+Enter is the game's other fullscreen switch, until the player gives the switch keys.
    if (key == SDLK_RETURN && (modifiers & KMOD_ALT) && !(rebound & bit(FULLSCREEN))) {
        return bit(FULLSCREEN);
    }
    // Removing rebound actions takes a button away from the game's keys once the player names keys
    // for it. Game keys for other buttons keep working.
    return gameKeys[key] & ~rebound;
}

bool KeyMap::bind(const std::string& button, const std::vector<SDLKey>& keys)
{
    const int action = actionByName(button);
    if (action < 0) {
        return false;
    }
    // A second list for the same button replaces the first.
    for (std::uint32_t& k : playerKeys) {
        k &= ~bit(action);
    }
    for (SDLKey key : keys) {
        if (key > SDLK_UNKNOWN && key < SDLK_LAST) {
            playerKeys[key] |= bit(action);
        }
    }
    // This is set even if no key in the list was in range, so an empty list leaves the button with
    // no key at all.
    rebound |= bit(action);
    return true;
}

int KeyMap::actionByName(const std::string& button)
{
    for (int a = 0; a < ACTION_COUNT; ++a) {
        if (sameName(kActionNames[a], button)) {
            return a;
        }
    }
    return -1;
}

SDLKey KeyMap::keyByName(const std::string& name)
{
    // The scan goes through every key code, and SDL's "unknown key" name is skipped so it never
    // matches.
    for (int k = SDLK_FIRST + 1; k < SDLK_LAST; ++k) {
        const char* known = SDL_GetKeyName(static_cast<SDLKey>(k));
        if (known && std::strcmp(known, "unknown key") != 0 && sameName(known, name)) {
            return static_cast<SDLKey>(k);
        }
    }
    return SDLK_UNKNOWN;
}
