// The player's settings file applied to the whole game, and what the game writes back.
#include "screens/StateMain.h"
#include "screens/StateTitle.h"
#include "support/GameDriver.h"
#include "support/TempDir.h"

#include <SDL_mixer.h>
#include <cstdlib>
#include <gtest/gtest.h>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using testsupport::pushKey;
using testsupport::readBytes;
using testsupport::TempDir;
using testsupport::writeBytes;

namespace
{

class SettingsDriver : public testsupport::GameDriver
{
  public:
    explicit SettingsDriver(const std::string& path) { game->settingsPath = path; }

    // init(), with what it said on standard error.
    std::string start()
    {
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(0, game->init());
        const std::string err = ::testing::internal::GetCapturedStderr();
        ::testing::internal::GetCapturedStdout();
        step(); // the title
        return err;
    }

    // Ends the game as the program does, with what it said on standard error.
    std::string end()
    {
        ::testing::internal::CaptureStderr();
        game.reset();
        return ::testing::internal::GetCapturedStderr();
    }

    // Holds a key for n frames, then lets it go.
    void hold(SDLKey key, int frames)
    {
        pushKey(key, true);
        runFrames(frames);
        pushKey(key, false);
        runFrames(1);
    }
};

class DesktopSettingsTest : public ::testing::Test
{
  protected:
    TempDir dir;
    std::string path = dir.file("config/helixir/settings.ini");

    void SetUp() override
    {
        // The mixer's music volume outlives a game; every test starts from the mixer's own.
        Mix_VolumeMusic(MIX_MAX_VOLUME);
        ASSERT_EQ(0, ::mkdir(dir.file("config").c_str(), 0755));
        ASSERT_EQ(0, ::mkdir(dir.file("config/helixir").c_str(), 0755));
    }
};

TEST_F(DesktopSettingsTest, TheFileSetsVolumeAndKeysAndNamesWhatItCannotUse)
{
    writeBytes(
        path,
        "volume = 40\r\nkey_b = left ctrl\r\nkey_x = nosuch, y\r\nkey_jump = j\r\nfullscreen = perhaps\r\n");
    SettingsDriver driver(path);
    EXPECT_EQ(path + ":3: no key is called \"nosuch\"\n" + path + ":4: unknown setting \"key_jump\"\n" +
                  path + ":5: fullscreen must be on or off, not \"perhaps\"\n",
              driver.start());
    EXPECT_EQ(40, Mix_VolumeMusic(-1));
    EXPECT_EQ(0u, driver.screen()->flags & SDL_FULLSCREEN);

    StateTitle* title = driver.runUntil<StateTitle>(5);
    ASSERT_NE(nullptr, title);
    driver.runFrames(2);
    driver.tap(SDLK_RETURN);
    driver.tap(SDLK_SPACE);
    EXPECT_NE(StateTitle::MODE_SELECTION, title->mode) << "B's own keys no longer choose \"Start\"";
    driver.tap(SDLK_LCTRL);
    EXPECT_EQ(StateTitle::MODE_SELECTION, title->mode) << "the player's key for B does";
    driver.tap(SDLK_y);
    EXPECT_NE(StateTitle::MODE_SELECTION, title->mode) << "the player's key for X goes back";
    EXPECT_EQ("", driver.end()) << "nothing changed, nothing written";
    EXPECT_EQ(
        "volume = 40\r\nkey_b = left ctrl\r\nkey_x = nosuch, y\r\nkey_jump = j\r\nfullscreen = perhaps\r\n",
        readBytes(path));
}

TEST_F(DesktopSettingsTest, WithoutAFileTheGamesOwnSettingsAndNothingIsWrittenUntilSomethingChanges)
{
    SettingsDriver driver(path);
    EXPECT_EQ("", driver.start());
    EXPECT_EQ(MIX_MAX_VOLUME, Mix_VolumeMusic(-1));
    driver.runFrames(3);
    EXPECT_EQ("", driver.end());
    EXPECT_NE(0, ::access(path.c_str(), F_OK));
}

TEST_F(DesktopSettingsTest, VolumeAndFullscreenChangedInTheGameAreThereAtTheNextStart)
{
    {
        SettingsDriver driver(path);
        driver.start();
        driver.hold(SDLK_MINUS, 3);
        driver.tap(SDLK_F11);
        EXPECT_NE(0u, driver.screen()->flags & SDL_FULLSCREEN);
        EXPECT_EQ("", driver.end());
    }
    const int volume = Mix_VolumeMusic(-1);
    EXPECT_LT(volume, MIX_MAX_VOLUME);
    const std::string text = readBytes(path);
    EXPECT_NE(std::string::npos, text.find("\nvolume = " + std::to_string(volume) + "\nfullscreen = on\n"))
        << text;

    Mix_VolumeMusic(MIX_MAX_VOLUME);
    SettingsDriver again(path);
    EXPECT_EQ("", again.start());
    EXPECT_EQ(volume, Mix_VolumeMusic(-1));
    EXPECT_NE(0u, again.screen()->flags & SDL_FULLSCREEN);
}

TEST_F(DesktopSettingsTest, TheCommandLineOverridesForThisRunOnly)
{
    writeBytes(path, "fullscreen = on\nvolume = 60\n");
    SettingsDriver driver(path);
    driver.game->commandLine.fullscreen = false;
    driver.start();
    EXPECT_EQ(0u, driver.screen()->flags & SDL_FULLSCREEN);
    driver.hold(SDLK_EQUALS, 2);
    const int volume = Mix_VolumeMusic(-1);
    EXPECT_GT(volume, 60);
    driver.end();
    EXPECT_EQ("fullscreen = on\nvolume = " + std::to_string(volume) + "\n", readBytes(path))
        << "the file's fullscreen stays as it was";
}

TEST_F(DesktopSettingsTest, AFileThatCannotBeWrittenIsSaidOnceAndTheGameGoesOn)
{
    // A file where the settings folder would be: nobody can write below it.
    writeBytes(dir.file("blocked"), "");
    const std::string blocked = dir.file("blocked/helixir/settings.ini");
    SettingsDriver driver(blocked);
    EXPECT_EQ("", driver.start());
    driver.hold(SDLK_MINUS, 2);
    driver.tap(SDLK_F11);
    EXPECT_TRUE(driver.runFrames(10));
    EXPECT_EQ(blocked + ": the settings could not be saved: Not a directory\n", driver.end());
}

// The volume steps by 2: an odd volume in the file starts at the even step below, so the volume
// keys still reach 0; and only the volume, which this run changed, is written back.
TEST_F(DesktopSettingsTest, AnOddVolumeReachesZeroAndOnlyWhatChangedIsWrittenBack)
{
    writeBytes(path, "volume = 3\n");
    SettingsDriver driver(path);
    EXPECT_EQ("", driver.start());
    EXPECT_EQ(2, Mix_VolumeMusic(-1));
    driver.hold(SDLK_MINUS, 3);
    EXPECT_EQ(0, Mix_VolumeMusic(-1));
    EXPECT_EQ("", driver.end());
    EXPECT_EQ("volume = 0\n", readBytes(path)) << "no fullscreen line: this run did not touch it";
}

// A file the player made read-only keeps what it says; the one message comes at the end.
TEST_F(DesktopSettingsTest, AReadOnlyFileIsLeftAloneAndSaidOnce)
{
    writeBytes(path, "volume = 100\n");
    ASSERT_EQ(0, ::chmod(path.c_str(), 0444));
    SettingsDriver driver(path);
    EXPECT_EQ("", driver.start());
    driver.hold(SDLK_MINUS, 2);
    driver.tap(SDLK_F11);
    driver.tap(SDLK_F11);
    driver.hold(SDLK_MINUS, 2);
    EXPECT_EQ(path + ": the settings could not be saved: the file is read-only, and stays as it is\n",
              driver.end());
    EXPECT_EQ("volume = 100\n", readBytes(path));
}

// A key named for two buttons is named at the start, at the line that keeps it.
TEST_F(DesktopSettingsTest, AKeyForTwoButtonsIsNamedAtItsLine)
{
    writeBytes(path, "key_b = space, left ctrl\nkey_start = Space\n");
    SettingsDriver driver(path);
    EXPECT_EQ(path + ":2: the key \"Space\" is also named for b on line 1: it presses start only\n",
              driver.start());
}

// Without HOME (a service, a cleaned environment, the launcher started so) the settings are in
// the account's home folder, where the launcher finds it too.
TEST(SettingsPathTest, WithoutHomeTheAccountsHomeFolder)
{
    const char* home = std::getenv("HOME");
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const std::string savedHome = home ? home : "";
    const std::string savedConfig = config ? config : "";
    const passwd* account = getpwuid(getuid());
    ASSERT_NE(nullptr, account);
    ASSERT_EQ('/', account->pw_dir[0]);
    const std::string accountHome = account->pw_dir;

    unsetenv("XDG_CONFIG_HOME");
    const struct {
        const char* name;
        const char* home; // null: unset
        std::string expected;
    } cases[] = {
        {"HOME set", "/somewhere", "/somewhere/.config/helixir/settings.ini"},
        {"HOME unset", nullptr, accountHome + "/.config/helixir/settings.ini"},
        {"HOME empty", "", accountHome + "/.config/helixir/settings.ini"},
    };
    for (const auto& c : cases) {
        if (c.home) {
            setenv("HOME", c.home, 1);
        } else {
            unsetenv("HOME");
        }
        EXPECT_EQ(c.expected, SnakeGame::userSettingsPath()) << c.name;
    }
    setenv("XDG_CONFIG_HOME", "/config", 1);
    EXPECT_EQ("/config/helixir/settings.ini", SnakeGame::userSettingsPath());

    home ? setenv("HOME", savedHome.c_str(), 1) : unsetenv("HOME");
    config ? setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1) : unsetenv("XDG_CONFIG_HOME");
}

} // namespace
