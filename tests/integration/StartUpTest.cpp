// Start-up steps the game survives: without the mixer it is silent, without the font engine its
// texts are blank; either way it starts and plays on.
#include "screens/StateTitle.h"
#include "support/GameDriver.h"

#include <SDL_mixer.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>
#include <string>

namespace
{

class StartUpDriver : public testsupport::GameDriver
{
  public:
    StartUpDriver() = default;

    // init() with what it printed on standard output and standard error.
    int init(std::string& out, std::string& err)
    {
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        const int result = game->init();
        err = ::testing::internal::GetCapturedStderr();
        out = ::testing::internal::GetCapturedStdout();
        return result;
    }
};

TEST(StartUpTest, WithoutTheFontEngineTheGameSaysWhyAndGoesOnWithoutText)
{
    StartUpDriver driver;
    driver.game->startUp.startFonts = [] {
        TTF_SetError("no font engine for this test");
        return -1;
    };
    std::string out, err;
    ASSERT_EQ(0, driver.init(out, err));
    EXPECT_EQ("Couldn't initialize SDL_ttf: no font engine for this test\n", err);
    ASSERT_TRUE(driver.runFrames(3));
    StateTitle* title = driver.stateAs<StateTitle>();
    ASSERT_NE(nullptr, title);
    EXPECT_EQ(nullptr, title->menu.font.font) << "no font can open without the font engine";
}

TEST(StartUpTest, WithoutTheMixerTheGameGoesOnSilently)
{
    StartUpDriver driver;
    driver.game->startUp.openAudio = [](int, Uint16, int, int) {
        SDL_SetError("no mixer for this test");
        return -1;
    };
    std::string out, err;
    ASSERT_EQ(0, driver.init(out, err));
    EXPECT_EQ("", err) << "a game without sound starts without a word, as ever";
    int frequency = 0;
    Uint16 format = 0;
    int channels = 0;
    EXPECT_EQ(0, Mix_QuerySpec(&frequency, &format, &channels));
    // The title, then the demo: music and sounds are asked to play all the way.
    ASSERT_TRUE(driver.runFrames(3));
    testsupport::pushKey(SDLK_DOWN, true);
    driver.runFrames(1);
    testsupport::pushKey(SDLK_DOWN, false);
    driver.runFrames(1);
    testsupport::pushKey(SDLK_RETURN, true);
    EXPECT_TRUE(driver.runUntilStateChanges(10));
    testsupport::pushKey(SDLK_RETURN, false);
    EXPECT_TRUE(driver.runFrames(60));
}

} // namespace
