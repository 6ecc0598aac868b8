// Pictures, fonts, sounds and music that cannot be loaded: each says so in one line on standard
// error, and none of them ever blocks on something that is not a file.
#include "audio/Music.h"
#include "audio/Sound.h"
#include "graphics/Image.h"
#include "text/Font.h"
#include "unit/audio/AudioFixtures.h"
#include "unit/graphics/MediaFixtures.h"

#include <SDL_image.h>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// The path as a regular expression that matches only itself.
std::string literal(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        if (std::string("\\.[](){}*+?|^$").find(c) != std::string::npos) {
            out += '\\';
        }
        out += c;
    }
    return out;
}

struct Loader {
    const char* what;
    const char* extension;
    std::function<bool(const std::string&)> load; // runs with SDL, the font engine and the mixer up
};

// Every loader of the game's media, each in a fresh object.
const Loader kLoaders[] = {
    {"picture", ".png", [](const std::string& p) { return Image().load(p); }},
    {"font", ".ttf", [](const std::string& p) { return Font().load(p, 10); }},
    {"sound", ".wav", [](const std::string& p) { return Sound().load(p); }},
    {"music", ".xm", [](const std::string& p) { return Music().load(p); }},
};

struct Place {
    const char* what;
    std::function<void(const std::string&)> make;
};

TEST(LoadFailureDeathTest, EveryLoaderReportsWhatItCannotOpenAndNeverBlocks)
{
    const Place places[] = {
        {"missing", [](const std::string&) {}},
        {"damaged", [](const std::string& p) { std::ofstream(p) << std::string(300, '?'); }},
        {"a FIFO", [](const std::string& p) { ASSERT_EQ(0, ::mkfifo(p.c_str(), 0600)); }},
        {"a directory", [](const std::string& p) { ASSERT_EQ(0, ::mkdir(p.c_str(), 0700)); }},
    };
    for (const Loader& loader : kLoaders) {
        for (const Place& place : places) {
            testsupport::TempDir dir;
            const std::string path = dir.file(std::string("asset") + loader.extension);
            place.make(path);
            // In a child process, which a watchdog alarm ends if the load blocks.
            EXPECT_EXIT(
                {
                    ::alarm(5);
                    SDL_Init(SDL_INIT_VIDEO);
                    testmedia::TtfSession ttf;
                    testaudio::Mixer mixer;
                    const bool loaded = loader.load(path);
                    std::fflush(stderr);
                    std::_Exit(loaded ? 1 : 0);
                },
                ::testing::ExitedWithCode(0),
                "^Error: '" + literal(path) + "' could not be opened: [^\n]+\n$")
                << loader.what << ", " << place.what;
        }
    }
}

// A missing file names itself and the system's reason; a screen that loads it again at every
// visit does not say it again, while another missing file still gets its own line.
TEST(LoadFailureTest, AMissingFileSaysWhichAndWhyOncePerRun)
{
    SDL_InitSubSystem(SDL_INIT_VIDEO);
    testmedia::TtfSession ttf;
    testaudio::Mixer mixer;
    for (const Loader& loader : kLoaders) {
        testsupport::TempDir dir;
        const std::string missing = dir.file(std::string("missing") + loader.extension);
        const std::string damaged = dir.file(std::string("damaged") + loader.extension);
        std::ofstream(damaged) << std::string(300, '?');

        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(loader.load(missing));
        EXPECT_EQ("Error: '" + missing + "' could not be opened: " + std::strerror(ENOENT) + "\n",
                  ::testing::internal::GetCapturedStderr())
            << loader.what;

        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(loader.load(missing));
        EXPECT_FALSE(loader.load(missing));
        EXPECT_EQ("", ::testing::internal::GetCapturedStderr()) << loader.what << ": said again";

        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(loader.load(damaged));
        EXPECT_FALSE(loader.load(damaged));
        // One line, whatever the reason the library gives.
        const std::string said = ::testing::internal::GetCapturedStderr();
        const std::string start = "Error: '" + damaged + "' could not be opened: ";
        EXPECT_EQ(0u, said.rfind(start, 0)) << loader.what << ": " << said;
        EXPECT_GT(said.size(), start.size() + 1) << loader.what << ": " << said;
        EXPECT_EQ(said.size() - 1, said.find('\n')) << loader.what << ": " << said;
    }
}

// Without a sound device the game is silent on purpose: no line for every sound and tune. Only
// something in a file's place that is not a file is still reported.
TEST(LoadFailureTest, WithoutASoundDeviceSoundsAndMusicFailSilently)
{
    testsupport::TempDir dir;
    testaudio::writeWav(dir.file("beep.wav"), 100, [](int) { return std::int16_t(0); });
    ASSERT_EQ(0, ::mkdir(dir.file("folder.wav").c_str(), 0700));
    // A tune the mixer could play, after the mixer was open once and closed again (the game's
    // start when its sound device fails): the music decoders are not set up, so nothing loads.
    const std::string tune = std::string(HELIXIR_DATA_DIR) + "/music/forbidden_water.mod";
    {
        testaudio::Mixer mixer;
        ASSERT_TRUE(Music().load(tune));
    }
    ASSERT_EQ(0, Mix_QuerySpec(nullptr, nullptr, nullptr)) << "the mixer is closed";
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(Sound().load(dir.file("beep.wav")));
    EXPECT_FALSE(Music().load(dir.file("missing.xm")));
    EXPECT_FALSE(Music().load(tune));
    EXPECT_EQ("", ::testing::internal::GetCapturedStderr());
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(Sound().load(dir.file("folder.wav")));
    EXPECT_EQ("Error: '" + dir.file("folder.wav") + "' could not be opened: not a regular file\n",
              ::testing::internal::GetCapturedStderr());
}

} // namespace
