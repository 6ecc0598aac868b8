/*
 * Exercises Music against SDL_mixer opened on the dummy driver, observing playback through a
 * post-mix hook rather than through Music's own flags. The hook keeps the last left sample of each
 * mixed buffer. Because the ramp track's value rises with its position, that sample tells how far
 * playback got, and zero means silence. SetUp sets full music volume, installs the hook and writes
 * the ramp and a 40 ms tone. TearDown halts and resumes music and removes the hook, so no playing
 * or paused track carries into the next test. Waits are polled with a limit because mixing runs on
 * the audio thread.
 */
#include "audio/Music.h"

#include "unit/audio/AudioFixtures.h"
#include "unit/graphics/MediaFixtures.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <thread>

namespace
{

// The latest left sample the mixer sent to the device, seen through the post-mix hook.
std::atomic<int> lastSample{0};
// Runs on the audio thread for each mixed buffer of interleaved 16-bit stereo, 4 bytes per frame.
// For len 512 there are 128 frames, and index (128-1)*2 = 254 is the last frame's left sample.
// Buffers shorter than one frame are ignored.
void watchMix(void*, Uint8* stream, int len)
{
    if (len >= 4) {
        const Sint16* samples = reinterpret_cast<const Sint16*>(stream);
        lastSample = samples[(len / 4 - 1) * 2];
    }
}

class MusicTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Full volume keeps the hooked samples equal to the ramp's own values. The music volume is
        // mixer-wide, so it is reset here for each test.
        Mix_VolumeMusic(MIX_MAX_VOLUME);
        Mix_SetPostMix(watchMix, nullptr);
        // A rising ramp: the sample value tells how far into the track the mixer is.
        ramp = testaudio::writeWav(dir.file("ramp.wav"), 22050 * 3,
                                   [](int i) { return static_cast<std::int16_t>(i / 4 + 1); });
        // 40 ms is far shorter than the 300 ms wait in the looping test: one pass ends quickly,
        // while a repeating track is still seen playing.
        shortTrack = testaudio::writeTone(dir.file("short.wav"), 40);
    }
    void TearDown() override
    {
        Mix_HaltMusic();
        Mix_ResumeMusic();
        Mix_SetPostMix(nullptr, nullptr);
    }

    // Built before dir and destroyed after it, since members are destroyed in reverse order.
    testaudio::Mixer mixer;
    testsupport::TempDir dir;
    std::string ramp;
    std::string shortTrack;
};

TEST_F(MusicTest, PlayResumesPausedMusicWhereItStopped)
{
    Music music;
    ASSERT_TRUE(music.load(ramp));
    music.play();
    // A sample above 2000 means the ramp (value i/4+1) passed frame 8000, about 0.36 s at 22050
    // Hz.
    ASSERT_TRUE(testaudio::waitFor([] { return lastSample > 2000; })) << "about 0.4 s in";
    music.pause();
    EXPECT_TRUE(music.isPaused());
    const int reached = lastSample;
    // Paused music mixes to zero, so the hook eventually reports 0.
    ASSERT_TRUE(testaudio::waitFor([] { return lastSample == 0; })) << "paused music is silent";

    music.play();
    EXPECT_FALSE(music.isPaused());
    ASSERT_TRUE(testaudio::waitFor([] { return lastSample != 0; }));
    // The first non-zero sample after play must be at least the value at pause. A restart would
    // give values near 1.
    EXPECT_GE(lastSample, reached) << "resumed, not started again";
}

TEST_F(MusicTest, PlayAfterPausedMusicWasHaltedStartsTheTrack)
{
    Music music;
    ASSERT_TRUE(music.load(ramp));
    music.play();
    music.pause();
    // Play after a halt of a paused track must start fresh playback, not try to resume.
    music.stop();
    music.play();
    EXPECT_TRUE(music.isPlaying());
    EXPECT_TRUE(testaudio::waitFor([] { return lastSample > 0; })) << "audible again";
}

TEST_F(MusicTest, OnceMeansOnceAndAFreshMusicRepeats)
{
    Music once;
    ASSERT_TRUE(once.load(shortTrack));
    // A freshly loaded Music repeats forever (loops -1), and setLoop(false) turns that into one
    // pass (1).
    EXPECT_EQ(once.loops, -1);
    once.setLoop(false);
    EXPECT_EQ(once.loops, 1);
    once.play();
    EXPECT_TRUE(once.isPlaying());
    // Ending within the 3 s limit shows the 40 ms track was not repeated.
    EXPECT_TRUE(testaudio::waitFor([&] { return !once.isPlaying(); })) << "a 40 ms track played once ends";

    Music repeating;
    ASSERT_TRUE(repeating.load(shortTrack));
    repeating.play();
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // several times its length
    EXPECT_TRUE(repeating.isPlaying());
    repeating.setLoop(true);
    EXPECT_EQ(repeating.loops, -1);
    repeating.setLoops(3);
    EXPECT_EQ(repeating.loops, 3);
}

TEST_F(MusicTest, PauseWithNothingPlayingLeavesTheMixerUnpaused)
{
    Music music;
    ASSERT_TRUE(music.load(ramp));
    // isPaused stays false, and the following play starts normally.
    music.pause();
    EXPECT_FALSE(music.isPaused());
    music.play();
    EXPECT_TRUE(music.isPlaying());
}

TEST_F(MusicTest, LoadFreeAndEmptyMusicAreHarmless)
{
    Music music;
    music.play(); // nothing loaded: the mixer refuses, nothing plays
    EXPECT_FALSE(music.isPlaying());
    music.free();
    music.free();

    // A failed load leaves track null.
    EXPECT_FALSE(music.load(dir.file("missing.ogg")));
    EXPECT_EQ(music.track, nullptr);
    ASSERT_TRUE(music.load(shortTrack));
    ASSERT_TRUE(music.load(ramp)); // frees the first track
    music.play();
    EXPECT_TRUE(music.isPlaying());
    music.free(); // freeing the playing track stops it
    EXPECT_FALSE(music.isPlaying());
    EXPECT_EQ(music.track, nullptr);
    music.free();
}

TEST_F(MusicTest, FadeOutEndsTheMusicAndStopHaltsIt)
{
    Music music;
    ASSERT_TRUE(music.load(ramp));
    music.play();
    // A 50 ms fade ends the music well within the wait limit, and play afterwards starts it again.
    music.fadeOut(50);
    EXPECT_TRUE(testaudio::waitFor([&] { return !music.isPlaying(); }));
    music.play();
    EXPECT_TRUE(music.isPlaying());
    music.stop();
    EXPECT_FALSE(music.isPlaying());
}

// The volume belongs to the mixer, not to each Music: a value set through b is seen for a as well.
// 200 is read back as 128, the mixer's maximum.
TEST_F(MusicTest, VolumeIsTheMixers)
{
    Music a;
    Music b;
    a.setVolume(40);
    EXPECT_EQ(Mix_VolumeMusic(-1), 40);
    b.setVolume(200);
    EXPECT_EQ(Mix_VolumeMusic(-1), 128);
}

} // namespace
