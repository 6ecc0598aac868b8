/*
 * Exercises Sound on SDL_mixer's dummy driver, checking its channel bookkeeping against the
 * mixer's own view. That view comes from Mix_Playing, Mix_GetChunk and a channel-finished callback
 * that counts every halt or end. SetUp zeroes the count, installs the callback and writes a 3 s
 * and a 20 ms tone. TearDown halts all channels before removing the callback. The tests pin down
 * that a playing sound keeps one channel unrestarted, that a finished one returns to its channel,
 * and that pause resumes. They also cover how load and free treat chunk and channel.
 */
#include "audio/Sound.h"

#include "unit/audio/AudioFixtures.h"
#include "unit/graphics/MediaFixtures.h"

#include <atomic>
#include <gtest/gtest.h>
#include <string>

namespace
{

// Channels the mixer reports as finished or halted, including a chunk replaced by a new play.
std::atomic<int> finishedCount{0};
// SDL_mixer calls this from the audio thread, so the counter is atomic. The channel number is not
// needed.
void countFinished(int)
{
    ++finishedCount;
}

class SoundTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The counter is global, so it must start at zero in each test.
        finishedCount = 0;
        Mix_ChannelFinished(countFinished);
        longWav = testaudio::writeTone(dir.file("long.wav"), 3000);
        shortWav = testaudio::writeTone(dir.file("short.wav"), 20);
    }
    void TearDown() override
    {
        Mix_HaltChannel(-1);
        Mix_ChannelFinished(nullptr);
    }

    testaudio::Mixer mixer;
    testsupport::TempDir dir;
    std::string longWav;
    std::string shortWav;
};

TEST_F(SoundTest, TriggeredEveryFrameWhilePlayingItSoundsOnceUninterrupted)
{
    Sound sound;
    ASSERT_TRUE(sound.load(longWav));
    // -1 means no channel has been assigned yet.
    EXPECT_EQ(sound.channel, -1);
    sound.play();
    const int channel = sound.channel;
    ASSERT_GE(channel, 0);
    // Thirty calls stand for a sound triggered each frame. Each must leave the same chunk on the
    // same channel, with no other channel busy.
    for (int frame = 0; frame < 30; ++frame) {
        sound.play();
        EXPECT_EQ(sound.channel, channel);
        EXPECT_EQ(Mix_Playing(-1), 1) << "no second copy on another channel";
        EXPECT_EQ(Mix_GetChunk(channel), sound.chunk);
    }
    // The callback also fires when a chunk is halted to be replayed, so a zero count shows play
    // never restarted it.
    EXPECT_EQ(finishedCount, 0) << "the playback was never restarted";
    EXPECT_TRUE(sound.isPlaying());
    sound.stop();
    EXPECT_FALSE(sound.isPlaying());
    // stop halts the channel, which fires the callback exactly once.
    EXPECT_EQ(finishedCount, 1);
}

TEST_F(SoundTest, AfterItFinishesItPlaysAgainOnTheSameChannel)
{
    Sound first;
    Sound blip;
    ASSERT_TRUE(first.load(longWav));
    ASSERT_TRUE(blip.load(shortWav));
    first.play();
    blip.play();
    const int channel = blip.channel;
    // With the long sound holding one channel, the blip takes a different one.
    ASSERT_NE(channel, first.channel);
    ASSERT_TRUE(testaudio::waitFor([&] { return !blip.isPlaying(); })) << "the 20 ms sound ended";

    first.stop(); // the first free channel is now a lower one
    blip.play();
    // The blip returns to its remembered channel rather than the lowest free one.
    EXPECT_EQ(blip.channel, channel);
    EXPECT_TRUE(blip.isPlaying());
}

TEST_F(SoundTest, PausedSoundResumesInsteadOfRestarting)
{
    Sound sound;
    ASSERT_TRUE(sound.load(longWav));
    sound.play();
    sound.pause();
    EXPECT_TRUE(sound.isPaused());
    sound.play();
    EXPECT_FALSE(sound.isPaused());
    EXPECT_TRUE(sound.isPlaying());
    // Resuming fires no finished callback, whereas a halt and restart would.
    EXPECT_EQ(finishedCount, 0);
}

TEST_F(SoundTest, EmptySoundIsSilentAndHarmless)
{
    Sound sound;
    // With nothing loaded, play assigns no channel and nothing reaches the mixer.
    sound.play();
    EXPECT_EQ(sound.channel, -1);
    EXPECT_EQ(Mix_Playing(-1), 0);
    sound.pause();
    sound.stop();
    EXPECT_FALSE(sound.isPlaying());
    EXPECT_FALSE(sound.isPaused());
    sound.free();
    sound.free();

    // A failed load leaves chunk null, so later plays stay silent.
    EXPECT_FALSE(sound.load(dir.file("missing.wav")));
    EXPECT_EQ(sound.chunk, nullptr);
    sound.play();
    EXPECT_EQ(sound.channel, -1);
}

TEST_F(SoundTest, LoadingAgainReplacesTheSampleAndForgetsTheChannel)
{
    Sound sound;
    ASSERT_TRUE(sound.load(longWav));
    sound.play();
    ASSERT_GE(sound.channel, 0);
    // Reloading halts the old sample and resets channel to -1, so the next play picks a channel
    // afresh.
    ASSERT_TRUE(sound.load(shortWav));
    EXPECT_EQ(sound.channel, -1);
    EXPECT_EQ(Mix_Playing(-1), 0) << "the replaced sample stopped with it";
    sound.free();
    // A second free after the chunk is gone does nothing further.
    sound.free();
    EXPECT_EQ(sound.chunk, nullptr);
}

TEST_F(SoundTest, FreedSoundKeepsItsChannelUntilTheNextLoad)
{
    Sound sound;
    ASSERT_TRUE(sound.load(longWav));
    sound.play();
    const int channel = sound.channel;
    sound.free();
    // free stops playback but keeps the channel number, which only the next load clears.
    EXPECT_EQ(sound.channel, channel);
    EXPECT_FALSE(sound.isPlaying());
}

} // namespace
