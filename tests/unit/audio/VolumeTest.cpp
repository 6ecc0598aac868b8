/*
 * Checks Volume's button stepping and its copying of the music volume to sound channels, with SDL
 * video and the dummy audio driver open. applyButtons reads volumeUp and volumeDown from Controls
 * and moves the mixer-wide music volume by 2 within 0 to 128. The parameterised cases cover both
 * ends and both buttons held at once. soundsFollowMusic sets channel volumes from the music
 * volume: only a sound's own channel when it has one, every channel when one has none. TearDown
 * restores full music volume and halts channels, since both outlast the test otherwise.
 */
#include "audio/Volume.h"

#include "support/SdlEnvironment.h"
#include "unit/audio/AudioFixtures.h"
#include "unit/graphics/MediaFixtures.h"

#include <gtest/gtest.h>
#include <ostream>

namespace
{

class VolumeTest : public ::testing::Test
{
  protected:
    void TearDown() override
    {
        Mix_VolumeMusic(MIX_MAX_VOLUME);
        Mix_HaltChannel(-1);
    }

    testsupport::SdlVideo video;
    testaudio::Mixer mixer;
    Controls controls;
    Music music;
};

struct ButtonCase {
    int start;
    bool up;
    bool down;
    int expected;
};

// Names a case in failure output, such as "from 64 up down"; the expected value is left out.
std::ostream& operator<<(std::ostream& os, const ButtonCase& c)
{
    return os << "from " << c.start << (c.up ? " up" : "") << (c.down ? " down" : "");
}

class VolumeButtonTest : public VolumeTest, public ::testing::WithParamInterface<ButtonCase>
{
};

TEST_P(VolumeButtonTest, StepsByTwoWithinTheMixerRange)
{
    const ButtonCase c = GetParam();
    Mix_VolumeMusic(c.start);
    controls.volumeUp = c.up;
    controls.volumeDown = c.down;
    // One call stands for one frame with these buttons held.
    Volume::applyButtons(controls, music);
    EXPECT_EQ(Mix_VolumeMusic(-1), c.expected);
}

// Worked steps: 0 up gives 2, 2 down gives 0, 126 up gives 128, and 64 with no button stays 64.
INSTANTIATE_TEST_SUITE_P(Edges, VolumeButtonTest,
                         ::testing::Values(ButtonCase{128, true, false, 128}, // top stays
                                           ButtonCase{0, false, true, 0},     // bottom stays
                                           ButtonCase{64, true, true, 66},    // both held: up wins below 128
                                           ButtonCase{128, true, true, 126},  // at the top only down can act
                                           ButtonCase{0, true, false, 2}, ButtonCase{64, false, true, 62},
                                           ButtonCase{2, false, true, 0}, ButtonCase{126, true, false, 128},
                                           ButtonCase{64, false, false, 64}));

// 70 frames are more than the 64 steps of 2 across 0 to 128, so each loop must reach its end and
// stay there, passing only even values.
TEST_F(VolumeTest, HeldButtonsWalkTheWholeRangeEvenly)
{
    controls.volumeDown = true;
    for (int frame = 0; frame < 70; ++frame) {
        Volume::applyButtons(controls, music);
        EXPECT_EQ(Mix_VolumeMusic(-1) % 2, 0);
    }
    EXPECT_EQ(Mix_VolumeMusic(-1), 0);
    controls.volumeDown = false;
    controls.volumeUp = true;
    for (int frame = 0; frame < 70; ++frame) {
        Volume::applyButtons(controls, music);
    }
    EXPECT_EQ(Mix_VolumeMusic(-1), 128);
}

TEST_F(VolumeTest, SoundsFollowTheMusicVolume)
{
    testsupport::TempDir dir;
    const std::string wav = testaudio::writeTone(dir.file("tone.wav"), 2000);
    Sound played;
    Sound unplayed;
    ASSERT_TRUE(played.load(wav));
    ASSERT_TRUE(unplayed.load(wav));
    // Every channel starts at 100, so a channel that was changed stands apart from one left alone.
    Mix_Volume(-1, 100);
    played.play();
    ASSERT_GE(played.channel, 0);
    // Any channel other than the played one serves as the untouched witness.
    const int other = played.channel == 0 ? 1 : 0;

    Mix_VolumeMusic(40);
    Volume::soundsFollowMusic({played});
    EXPECT_EQ(Mix_Volume(played.channel, -1), 40);
    EXPECT_EQ(Mix_Volume(other, -1), 100) << "only the sound's own channel";

    // A sound that has not played yet has no channel: every channel follows.
    Mix_VolumeMusic(20);
    // The unplayed sound has channel -1, so all MIX_CHANNELS channels take 20, and the music
    // volume itself is left at 20.
    Volume::soundsFollowMusic(music, {played, unplayed});
    for (int channel = 0; channel < MIX_CHANNELS; ++channel) {
        EXPECT_EQ(Mix_Volume(channel, -1), 20) << channel;
    }
    EXPECT_EQ(Mix_VolumeMusic(-1), 20);
}

} // namespace
