#include "input/Controls.h"

#include "input/ButtonMap.h"
#include "input/KeyMap.h"
#include "input/OnScreenButtons.h"
#include "support/SdlEnvironment.h"

#include <gtest/gtest.h>
#include <string>

using testsupport::pushAxis;
using testsupport::pushJoyButton;
using testsupport::pushKey;

namespace
{

class ControlsTest : public ::testing::Test
{
  protected:
    testsupport::SdlVideo sdl;
    Controls controls;

    int heldCount() const
    {
        int n = 0;
        for (int f = 0; f < Controls::FLAG_COUNT; ++f)
            n += controls.flag(static_cast<Controls::Flag>(f));
        return n;
    }
};

TEST(ButtonMapTest, HandheldButtonTable)
{
    struct Case {
        int button;
        Controls::Flag flag;
    };
    const Case cases[] = {
        {8, Controls::START},      {9, Controls::SELECT},     {0, Controls::UP},
        {4, Controls::DOWN},       {2, Controls::LEFT},       {6, Controls::RIGHT},
        {1, Controls::UP_LEFT},    {7, Controls::UP_RIGHT},   {3, Controls::DOWN_LEFT},
        {5, Controls::DOWN_RIGHT}, {12, Controls::A},         {13, Controls::B},
        {15, Controls::X},         {14, Controls::Y},         {10, Controls::L},
        {11, Controls::R},         {16, Controls::VOLUME_UP}, {17, Controls::VOLUME_DOWN},
        {18, Controls::CLICK},     {19, Controls::NO_FLAG},   {255, Controls::NO_FLAG},
        {-1, Controls::NO_FLAG},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.flag, ButtonMap::handheldButton(c.button)) << "button " << c.button;
    }
}

TEST(ButtonMapTest, GamepadConfirmIsBAndBackIsX)
{
    EXPECT_EQ(Controls::B, ButtonMap::gamepadButton(0));
    EXPECT_EQ(Controls::X, ButtonMap::gamepadButton(1));
    EXPECT_EQ(Controls::START, ButtonMap::gamepadButton(6));
    EXPECT_EQ(Controls::UP, ButtonMap::gamepadButton(11));
    EXPECT_EQ(Controls::RIGHT, ButtonMap::gamepadButton(14));
    EXPECT_EQ(Controls::NO_FLAG, ButtonMap::gamepadButton(5)); // Guide
}

TEST_F(ControlsTest, StartsWithEveryFlagClear)
{
    EXPECT_EQ(0, heldCount());
    EXPECT_FALSE(controls.closeRequested);
}

TEST_F(ControlsTest, KeyDownHoldsAndKeyUpReleases)
{
    pushKey(SDLK_RETURN, true);
    controls.update();
    EXPECT_TRUE(controls.b);
    controls.update(); // still held: no new events
    EXPECT_TRUE(controls.b);
    pushKey(SDLK_RETURN, false);
    controls.update();
    EXPECT_FALSE(controls.b);
}

#ifdef HELIXIR_HANDHELD
// The console's joystick applies a press and its release in the same update(): a tap between
// two frames is not seen.
TEST_F(ControlsTest, HandheldPressAndReleaseBetweenFramesLeavesFlagClear)
{
    pushJoyButton(4, true); // stick down
    pushJoyButton(4, false);
    controls.update();
    EXPECT_FALSE(controls.down);
    pushJoyButton(4, true);
    controls.update();
    EXPECT_TRUE(controls.down);
}
#else
// Desktop input: a press and its release between two frames count as held in the next frame
// once, then as released. Each case runs on the keyboard, a gamepad button, the stick and the
// page's on-screen pad, which all drive `up`. Frames are separated by '|': d is a press, u a
// release; `held` is the flag after each frame's update().
TEST_F(ControlsTest, DesktopTapsBetweenFramesAreHeldForOneFrame)
{
    struct Case {
        const char* frames;
        const char* held;
    };
    const Case cases[] = {
        {"du||", "10"},       // a tap registers once
        {"du||du||", "1010"}, // ... every time
        {"d|||u||", "11100"}, // a hold stays held, and its release counts at once
        {"dud||u|", "110"},   // press, release, press within a frame: held on
        {"d|udu||", "110"},   // released and tapped again after a hold
        {"dudu||", "10"},     // two taps in one frame count as one
        {"u||", "00"},        // a release alone changes nothing
    };
    enum Source { KEY, PAD_BUTTON, STICK, ON_SCREEN };
    for (Source source : {KEY, PAD_BUTTON, STICK, ON_SCREEN}) {
        for (const Case& c : cases) {
            Controls fresh;
            std::string held;
            for (const char* e = c.frames; *e; ++e) {
                if (*e == '|') {
                    fresh.update();
                    held += fresh.up ? '1' : '0';
                    continue;
                }
                const bool down = (*e == 'd');
                switch (source) {
                case KEY: pushKey(SDLK_UP, down); break;
                case PAD_BUTTON: pushJoyButton(11, down); break; // D-pad up
                case STICK: pushAxis(1, down ? -30000 : 0); break;
                case ON_SCREEN: OnScreenButtons::note(Controls::UP, down); break;
                }
            }
            EXPECT_EQ(c.held, held) << "source " << source << ", frames " << c.frames;
        }
    }
}

TEST_F(ControlsTest, ResetDropsATapHeldForThisFrame)
{
    pushKey(SDLK_DOWN, true);
    pushKey(SDLK_DOWN, false);
    controls.update();
    ASSERT_TRUE(controls.down);
    controls.reset();
    EXPECT_FALSE(controls.down);
    controls.update();
    EXPECT_FALSE(controls.down);
}
#endif

TEST_F(ControlsTest, ResetClearsHeldFlagsUntilPressedAgain)
{
    pushKey(SDLK_LEFT, true);
    controls.update();
    ASSERT_TRUE(controls.left);
    pushKey(SDLK_SPACE, true);                // pending: dropped by reset
    OnScreenButtons::note(Controls::X, true); // so is an on-screen press
    controls.reset();
    EXPECT_FALSE(controls.left);
    controls.update();
    EXPECT_FALSE(controls.left);
    EXPECT_FALSE(controls.b);
    EXPECT_FALSE(controls.x);
    pushKey(SDLK_LEFT, false);
    pushKey(SDLK_LEFT, true);
    controls.update();
    EXPECT_TRUE(controls.left);
}

TEST_F(ControlsTest, UpWithoutDownAndUnknownButtonsChangeNothing)
{
    pushKey(SDLK_DOWN, false);
    pushKey(SDLK_F1, true);
    pushJoyButton(19, true);
    pushJoyButton(200, true);
    controls.update();
    EXPECT_EQ(0, heldCount());
}

TEST_F(ControlsTest, EveryFlagHasAKey)
{
    const SDLKey keys[] = {SDLK_ESCAPE, SDLK_TAB,    SDLK_UP,        SDLK_DOWN, SDLK_LEFT,
                           SDLK_RIGHT,  SDLK_KP7,    SDLK_KP9,       SDLK_KP1,  SDLK_KP3,
                           SDLK_z,      SDLK_RETURN, SDLK_BACKSPACE, SDLK_c,    SDLK_q,
                           SDLK_e,      SDLK_PLUS,   SDLK_MINUS,     SDLK_KP5};
    static_assert(sizeof keys / sizeof keys[0] == Controls::FLAG_COUNT, "one key per flag");
    for (int f = 0; f < Controls::FLAG_COUNT; ++f) {
        EXPECT_EQ(f, ButtonMap::key(keys[f])) << "flag " << f;
        pushKey(keys[f], true);
    }
    controls.update();
    EXPECT_EQ(Controls::FLAG_COUNT, heldCount());
}

TEST_F(ControlsTest, GamepadButtonsAndStickDriveTheFlags)
{
    pushJoyButton(0, true); // pad A
    pushJoyButton(6, true); // Start
    pushAxis(0, -30000);    // stick left
    pushAxis(1, 30000);     // stick down
    controls.update();
    EXPECT_TRUE(controls.b);
    EXPECT_TRUE(controls.start);
    EXPECT_TRUE(controls.left);
    EXPECT_TRUE(controls.down);
    EXPECT_FALSE(controls.right);

    pushAxis(0, 2000); // back inside the dead zone
    pushJoyButton(0, false);
    controls.update();
    EXPECT_FALSE(controls.left);
    EXPECT_FALSE(controls.b);
    EXPECT_TRUE(controls.down);
}

#ifndef HELIXIR_HANDHELD
// The page's on-screen buttons press the game's buttons themselves: the on-screen B presses B
// though the player gave B keys of their own. A number that is no button is refused.
TEST_F(ControlsTest, OnScreenButtonsPressTheButtonsWhateverTheKeys)
{
    KeyMap keys;
    ASSERT_TRUE(keys.bind("b", {SDLK_k}));
    controls.keyMap = &keys;
    pushKey(SDLK_RETURN, true); // B's own key, given up for k
    controls.update();
    ASSERT_FALSE(controls.b);

    EXPECT_TRUE(OnScreenButtons::note(Controls::B, true));
    controls.update();
    EXPECT_TRUE(controls.b);
    controls.update();
    EXPECT_TRUE(controls.b); // held until released
    EXPECT_TRUE(OnScreenButtons::note(Controls::B, false));
    controls.update();
    EXPECT_FALSE(controls.b);

    EXPECT_FALSE(OnScreenButtons::note(Controls::FLAG_COUNT, true));
    EXPECT_FALSE(OnScreenButtons::note(Controls::NO_FLAG, true));
    controls.update();
    EXPECT_EQ(0, heldCount());
}
#endif

TEST_F(ControlsTest, CloseRequestSurvivesUpdateAndReset)
{
    testsupport::pushQuit();
    controls.reset();
    EXPECT_TRUE(controls.closeRequested);

    Controls other;
    testsupport::pushQuit();
    other.update();
    EXPECT_TRUE(other.closeRequested);
}

} // namespace
