#include "input/VolumeKeys.h"

#include "input/Controls.h"
#include "support/SdlEnvironment.h"

#include <SDL.h>
#include <cstring>
#include <dlfcn.h>
#include <gtest/gtest.h>

namespace
{

// Pushes a key event with a volume scancode into SDL2's queue under sdl12-compat, as X11 or a
// handheld's evdev input delivers the volume keys there.
class VolumeKeysTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        sdl2 = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_NOLOAD);
        ASSERT_NE(sdl2, nullptr) << "the game runs on sdl12-compat, over SDL2";
        push = reinterpret_cast<PushEvent>(dlsym(sdl2, "SDL_PushEvent"));
        ASSERT_NE(push, nullptr);
        ASSERT_TRUE(VolumeKeys::watch());
    }
    void TearDown() override
    {
        if (sdl2) {
            dlclose(sdl2);
        }
    }

    // SDL2's keyboard event: type, timestamp, window, state, repeat, padding, then the scancode.
    void key(bool down, int scancode, bool repeat = false)
    {
        unsigned char event[56] = {};
        const Uint32 type = down ? 0x300 : 0x301;
        std::memcpy(event, &type, sizeof type);
        event[12] = down ? 1 : 0;
        event[13] = repeat ? 1 : 0;
        const Sint32 code = scancode;
        std::memcpy(event + 16, &code, sizeof code);
        ASSERT_GE(push(event), 0);
    }

    static constexpr int kVolumeUp = 128;
    static constexpr int kVolumeDown = 129;
    using PushEvent = int (*)(void*);

    testsupport::SdlVideo video;
    void* sdl2 = nullptr;
    PushEvent push = nullptr;
    Controls controls;
};

TEST_F(VolumeKeysTest, ATapIsHeldForOneFrameAndAHoldUntilReleased)
{
    key(true, kVolumeUp);
    key(false, kVolumeUp);
    controls.update();
    EXPECT_TRUE(controls.volumeUp);
    EXPECT_FALSE(controls.volumeDown);
    controls.update();
    EXPECT_FALSE(controls.volumeUp);

    key(true, kVolumeDown);
    controls.update();
    key(true, kVolumeDown, true); // the key's repeat changes nothing
    controls.update();
    EXPECT_TRUE(controls.volumeDown);
    key(false, kVolumeDown);
    controls.update();
    EXPECT_FALSE(controls.volumeDown);
    EXPECT_FALSE(controls.volumeUp);
}

TEST_F(VolumeKeysTest, OtherKeysAreLeftAloneAndResetDropsPresses)
{
    key(true, 127); // mute
    key(true, 4);   // the A key's scancode
    controls.update();
    EXPECT_FALSE(controls.volumeUp);
    EXPECT_FALSE(controls.volumeDown);

    key(true, kVolumeUp);
    controls.reset();
    controls.update();
    EXPECT_FALSE(controls.volumeUp);
}

} // namespace
