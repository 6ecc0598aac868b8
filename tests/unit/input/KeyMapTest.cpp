/*
 * Tests KeyMap, which turns a key and its modifiers into a bit mask of Controls flags plus
 * KeyMap's own FULLSCREEN action, and tests how Controls uses it through pushed SDL events.
 * Without player bindings each key means what ButtonMap::key says, and F11 and Alt+Enter mean
 * fullscreen. A player's list for a button replaces that button's keys and claims those keys from
 * other buttons. Controls reads keyMap and feed through pointers the test sets. It reports a
 * window focus loss for exactly one update, pressing Start or dropping buttons as onFocusLoss
 * asks.
 */
#include "input/KeyMap.h"

#include "input/ButtonMap.h"
#include "input/Controls.h"
#include "support/SdlEnvironment.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using testsupport::pushActive;
using testsupport::pushKey;

namespace
{

// Mask bit for a flag or action number; actions() results are compared against ORs of these, so
// every number used here must be below 32.
constexpr std::uint32_t bit(int action)
{
    return 1u << action;
}

TEST(KeyMapTest, TheGamesOwnKeysUntilThePlayerGivesOthers)
{
    const KeyMap keys;
    // Walks every key code after 0: each must carry its ButtonMap flag, if it has one, and only
    // F11 adds FULLSCREEN.
    for (int k = 1; k < SDLK_LAST; ++k) {
        const SDLKey key = static_cast<SDLKey>(k);
        const Controls::Flag f = ButtonMap::key(key);
        const std::uint32_t expected =
            (f == Controls::NO_FLAG ? 0 : bit(f)) | (key == SDLK_F11 ? bit(KeyMap::FULLSCREEN) : 0);
        EXPECT_EQ(expected, keys.actions(key, KMOD_NONE)) << SDL_GetKeyName(key);
    }
    // Alt+Enter means fullscreen alone, not B as well, while Ctrl leaves Enter meaning B.
    EXPECT_EQ(bit(KeyMap::FULLSCREEN), keys.actions(SDLK_RETURN, KMOD_LALT));
    EXPECT_EQ(bit(Controls::B), keys.actions(SDLK_RETURN, KMOD_LCTRL));
}

TEST(KeyMapTest, PlayersKeysReplaceTheGamesForThatButtonOnly)
{
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, std::vector<SDLKey>>> bindings;
        SDLKey key;
        SDLMod modifiers;
        std::uint32_t actions;
    };
    // The cases follow one rule: a key named in any player list acts for exactly those buttons,
    // and an unnamed key keeps its game meaning unless its own button was rebound. So z bound to B
    // leaves A, and once B's list is replaced by k, z goes back to A.
    const Case cases[] = {
        {"the new key", {{"b", {SDLK_LCTRL}}}, SDLK_LCTRL, KMOD_NONE, bit(Controls::B)},
        {"an old key of B", {{"b", {SDLK_LCTRL}}}, SDLK_RETURN, KMOD_NONE, 0},
        {"another button's key", {{"b", {SDLK_LCTRL}}}, SDLK_BACKSPACE, KMOD_NONE, bit(Controls::X)},
        {"a key taken from A", {{"b", {SDLK_z}}}, SDLK_z, KMOD_NONE, bit(Controls::B)},
        {"one key for two buttons",
         {{"b", {SDLK_z}}, {"x", {SDLK_z}}},
         SDLK_z,
         KMOD_NONE,
         bit(Controls::B) | bit(Controls::X)},
        {"a later list for the same button wins",
         {{"b", {SDLK_z}}, {"b", {SDLK_k}}},
         SDLK_z,
         KMOD_NONE,
         bit(Controls::A)},
        {"names in any case", {{"Up_Left", {SDLK_u}}}, SDLK_u, KMOD_NONE, bit(Controls::UP_LEFT)},
        {"stick press", {{"stick_press", {SDLK_g}}}, SDLK_g, KMOD_NONE, bit(Controls::CLICK)},
        {"fullscreen on a new key",
         {{"fullscreen", {SDLK_F12}}},
         SDLK_F12,
         KMOD_NONE,
         bit(KeyMap::FULLSCREEN)},
        {"F11 no longer", {{"fullscreen", {SDLK_F12}}}, SDLK_F11, KMOD_NONE, 0},
        {"Alt+Enter no longer", {{"fullscreen", {SDLK_F12}}}, SDLK_RETURN, KMOD_LALT, bit(Controls::B)},
        {"Alt+Enter stays with B moved",
         {{"b", {SDLK_SPACE}}},
         SDLK_RETURN,
         KMOD_RALT,
         bit(KeyMap::FULLSCREEN)},
    };
    for (const Case& c : cases) {
        // A fresh map for each case, so bindings never carry over between cases.
        KeyMap keys;
        for (const auto& [button, list] : c.bindings) {
            EXPECT_TRUE(keys.bind(button, list)) << c.name;
        }
        EXPECT_EQ(c.actions, keys.actions(c.key, c.modifiers)) << c.name;
    }
}

TEST(KeyMapTest, NamesOfButtonsAndKeys)
{
    KeyMap keys;
    // Unknown button names are refused, and only the bare name counts: key_b is not b.
    EXPECT_FALSE(keys.bind("jump", {SDLK_SPACE}));
    EXPECT_EQ(-1, KeyMap::actionByName("key_b"));
    EXPECT_EQ(Controls::VOLUME_DOWN, KeyMap::actionByName("volume_down"));
    EXPECT_EQ(KeyMap::FULLSCREEN, KeyMap::actionByName("fullscreen"));

    // Key names match SDL's in any letter case, with keypad keys written in brackets as in [8];
    // unmatched names give SDLK_UNKNOWN.
    const std::pair<const char*, SDLKey> names[] = {
        {"left ctrl", SDLK_LCTRL},
        {"Left Ctrl", SDLK_LCTRL},
        {"RETURN", SDLK_RETURN},
        {"[8]", SDLK_KP8},
        {"f11", SDLK_F11},
        {"a", SDLK_a},
        {"page up", SDLK_PAGEUP},
        {"space", SDLK_SPACE},
        {"nosuch", SDLK_UNKNOWN},
        {"", SDLK_UNKNOWN},
        {"unknown key", SDLK_UNKNOWN},
    };
    for (const auto& [name, key] : names) {
        EXPECT_EQ(key, KeyMap::keyByName(name)) << name;
    }
}

class KeyMapControlsTest : public ::testing::Test
{
  protected:
    // sdl comes first, so video and events are set up before the map and Controls are built.
    testsupport::SdlVideo sdl;
    KeyMap keys;
    Controls controls;
};

TEST_F(KeyMapControlsTest, BMovedToAnotherKeyThroughSdlEvents)
{
    ASSERT_TRUE(keys.bind("b", {SDLK_LCTRL}));
    // Controls consults the map only through this pointer; keys is declared before controls, so it
    // outlives it.
    controls.keyMap = &keys;

    pushKey(SDLK_LCTRL, true);
    controls.update();
    EXPECT_TRUE(controls.b);
    pushKey(SDLK_LCTRL, false);
    controls.update();
    EXPECT_FALSE(controls.b);

    // Return and Space stand for B's former keys, and z for A's untouched one.
    pushKey(SDLK_RETURN, true);
    pushKey(SDLK_SPACE, true);
    pushKey(SDLK_z, true);
    controls.update();
    EXPECT_FALSE(controls.b) << "B's old keys do nothing now";
    EXPECT_TRUE(controls.a) << "other buttons keep their keys";
}

TEST_F(KeyMapControlsTest, FullscreenKeySwitchesTheScreen)
{
    ASSERT_TRUE(keys.bind("fullscreen", {SDLK_F12}));
    controls.keyMap = &keys;
    // F11 no longer switches once fullscreen is bound to another key.
    pushKey(SDLK_F11, true);
    controls.update();
    EXPECT_EQ(0u, sdl.screen->flags & SDL_FULLSCREEN);
    pushKey(SDLK_F12, true);
    controls.update();
    EXPECT_NE(0u, SDL_GetVideoSurface()->flags & SDL_FULLSCREEN);
    // Each new press switches again, so a release followed by a second press goes back to
    // windowed.
    pushKey(SDLK_F12, false);
    pushKey(SDLK_F12, true);
    controls.update();
    EXPECT_EQ(0u, SDL_GetVideoSurface()->flags & SDL_FULLSCREEN);
}

TEST_F(KeyMapControlsTest, FocusLossIsSeenForOneUpdateAndSurvivesReset)
{
    struct Case {
        const char* name;
        Uint8 state;
        bool gain;
        bool lost;
    };
    // Only losing input focus or being minimised counts as a loss; the mouse leaving the window,
    // or focus coming back, does not.
    const Case cases[] = {
        {"keyboard focus lost", SDL_APPINPUTFOCUS, false, true},
        {"minimised", SDL_APPACTIVE, false, true},
        {"both", SDL_APPACTIVE | SDL_APPINPUTFOCUS, false, true},
        {"mouse left the window", SDL_APPMOUSEFOCUS, false, false},
        {"focus back", SDL_APPINPUTFOCUS, true, false},
        {"restored", SDL_APPACTIVE, true, false},
    };
    for (const Case& c : cases) {
        pushActive(c.state, c.gain);
        controls.update();
        EXPECT_EQ(c.lost, controls.focusLost) << c.name;
        // focusLost holds only for the update that saw the event.
        controls.update();
        EXPECT_FALSE(controls.focusLost) << c.name << ": only the update that saw it";

        pushActive(c.state, c.gain);
        // reset() before any update still reports the pending loss; the update after it consumes
        // the loss, so the next case starts clear.
        controls.reset();
        EXPECT_EQ(c.lost, controls.focusLost) << c.name << ": after reset";
        controls.update();
    }
}

} // namespace

namespace
{

// While the game asks for it, the window going to the background is a Start press for one
// update, or drops what was pressed with it, which whatever follows the controls (a recording)
// sees like the player's own.
TEST_F(KeyMapControlsTest, AFocusLossPressesStartOrDropsTheButtonsWhenAsked)
{
    // Records the held mask and loss flag passed on after each update and returns the mask
    // unchanged, so the controls behave as without it.
    struct Feed final : ControlsFeed {
        std::uint32_t seen = 0;
        bool lost = false;
        std::uint32_t afterUpdate(std::uint32_t held, bool focusLost) override
        {
            seen = held;
            lost = focusLost;
            return held;
        }
    } feed;
    controls.feed = &feed;
    using Action = Controls::FocusLossAction;
    // PRESS_START adds Start for one update on a real loss, even when Start was also tapped.
    // DROP_BUTTONS clears buttons tapped in the same update. The mouse leaving is no loss, so its
    // tapped Escape stays as Start. NOTHING adds nothing.
    const struct {
        const char* name;
        Action action;
        Uint8 state;
        SDLKey pressedWithIt;
        bool start;
    } cases[] = {
        {"running, keyboard focus lost", Action::PRESS_START, SDL_APPINPUTFOCUS, SDLK_UNKNOWN, true},
        {"running, minimised", Action::PRESS_START, SDL_APPACTIVE, SDLK_UNKNOWN, true},
        {"running, the mouse left", Action::PRESS_START, SDL_APPMOUSEFOCUS, SDLK_UNKNOWN, false},
        {"running, Start pressed with the loss", Action::PRESS_START, SDL_APPINPUTFOCUS, SDLK_ESCAPE, true},
        {"paused, Start pressed with the loss", Action::DROP_BUTTONS, SDL_APPINPUTFOCUS, SDLK_ESCAPE, false},
        {"paused, b pressed with the loss", Action::DROP_BUTTONS, SDL_APPACTIVE, SDLK_RETURN, false},
        {"paused, Start pressed as the mouse left", Action::DROP_BUTTONS, SDL_APPMOUSEFOCUS, SDLK_ESCAPE,
         true},
        {"a demo", Action::NOTHING, SDL_APPINPUTFOCUS, SDLK_UNKNOWN, false},
    };
    for (const auto& c : cases) {
        controls.onFocusLoss = c.action;
        if (c.pressedWithIt != SDLK_UNKNOWN) {
            pushKey(c.pressedWithIt, true);
            pushKey(c.pressedWithIt, false);
        }
        pushActive(c.state, false);
        controls.update();
        EXPECT_EQ(c.start, controls.start) << c.name;
        EXPECT_EQ(c.start, (feed.seen >> Controls::START) & 1u) << c.name << ": the feed sees it";
        // Apart from Start the mask is empty: B tapped along with a loss under DROP_BUTTONS is
        // dropped too.
        EXPECT_EQ(c.start, feed.seen != 0) << c.name << ": nothing else is held";
        EXPECT_EQ(c.state != SDL_APPMOUSEFOCUS, feed.lost) << c.name;
        controls.update();
        EXPECT_FALSE(controls.start) << c.name << ": released at the next update";
    }
    // feed is local to this test body, so the pointer is cleared before the feed goes.
    controls.feed = nullptr;
}

// A loss that a reset() drained (the game acted on a button in the frame the window went away)
// still reaches the next update(), and presses Start there.
TEST_F(KeyMapControlsTest, AFocusLossDrainedByResetPressesStartAtTheNextUpdate)
{
    // reset() in the frame of the loss takes the event off the queue, yet the loss must surface at
    // the following update, with Start, and only there.
    controls.onFocusLoss = Controls::FocusLossAction::PRESS_START;
    controls.update();
    pushActive(SDL_APPINPUTFOCUS, false);
    controls.reset();
    controls.update();
    EXPECT_TRUE(controls.focusLost);
    EXPECT_TRUE(controls.start);
    controls.update();
    EXPECT_FALSE(controls.focusLost) << "seen once only";
    EXPECT_FALSE(controls.start);
}

} // namespace
