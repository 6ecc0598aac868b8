/*
 * Checks frame timing and drawing for Sprite, Entity, AnimatedImage and FramedImage against a
 * manual clock and a real SDL screen. The fixture writes four 1x1 bitmaps, each in a distinct
 * colour, so the colour read back at a drawing position tells which frame was drawn. The screen is
 * first cleared to black, which matches no frame. Tests move time only through nextFrame, which
 * advances the installed clock 34 ms (just over one 30-per-second interval) before each update, so
 * every update sees exactly one elapsed interval.
 */
#include "core/base/Clock.h"
#include "graphics/AnimatedImage.h"
#include "graphics/Entity.h"
#include "graphics/FramedImage.h"
#include "graphics/Sprite.h"
#include "support/SdlEnvironment.h"
#include "unit/graphics/MediaFixtures.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

using testmedia::fill;
using testsupport::pixelAt;

namespace
{

// Frame n of the test animations is a 1x1 picture in colour kFrameColours[n].
const Colour kFrameColours[] = {Colour(RED), Colour(BLUE), Colour(WHITE), Colour(YELLOW)};
const Colour kBackground(BLACK);

class AnimationTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Without a screen, every draw and pixel read below would mean nothing, so SetUp stops
        // here.
        ASSERT_NE(screen, nullptr);
        for (int i = 0; i < 4; ++i) {
            frames.push_back(
                testmedia::writeSolidBmp(dir.file("f" + std::to_string(i) + ".bmp"), 1, 1, kFrameColours[i]));
        }
        // A black background lets shownFrame report -1 wherever nothing was drawn.
        fill(screen, kBackground);
    }

    // Which frame colour is on screen at (x, y); -1 for the background or anything else.
    int shownFrame(int x, int y)
    {
        // Only red, green and blue are compared, so any alpha the surface stores is ignored.
        const SDL_Color c = pixelAt(screen, x, y);
        for (int i = 0; i < 4; ++i) {
            if (c.r == kFrameColours[i].r && c.g == kFrameColours[i].g && c.b == kFrameColours[i].b) {
                return i;
            }
        }
        return -1;
    }

    // One game frame at 30 per second: 34 ms pass, so every tick counts one interval.
    void nextFrame() { clock.advance(34); }

    // Time starts at 1000 rather than 0. The scope is declared after the clock, so it is built
    // after the clock and destroyed before it.
    ManualClock clock{1000};
    ClockScope scope{clock};
    testsupport::SdlVideo video;
    // This is initialised from video, which is why video is declared just above it: members are
    // built in declaration order.
    SDL_Surface* screen = video.screen;
    testsupport::TempDir dir;
    std::vector<std::string> frames;
};

TEST_F(AnimationTest, SpriteStartsWithItsTimerAtThirtyPerSecondCountingFromOne)
{
    Sprite sprite(7, 8);
    EXPECT_EQ(sprite.position, Point(7, 8));
    EXPECT_EQ(sprite.timer.unit, FPS30);
    EXPECT_FLOAT_EQ(sprite.timer.interval, 1000.0f / 30.0f);
    EXPECT_EQ(sprite.timer.count, 1);
    EXPECT_EQ(sprite.timer.reload, 1);
    EXPECT_EQ(sprite.loops, -1);
    EXPECT_EQ(sprite.frame, 0);
}

// The frame shown after every second game frame, for a 4-frame sprite.
struct LoopCase {
    int loops;
    std::vector<int> framesEveryOtherUpdate;
};

std::ostream& operator<<(std::ostream& os, const LoopCase& c)
{
    return os << "loops " << c.loops;
}

class SpriteLoopTest : public AnimationTest, public ::testing::WithParamInterface<LoopCase>
{
};

TEST_P(SpriteLoopTest, AdvancesEverySecondIntervalAndLoopsAsAsked)
{
    const LoopCase c = GetParam();
    Sprite sprite(2, 3);
    for (const std::string& f : frames) {
        ASSERT_TRUE(sprite.load(f));
    }
    sprite.loops = c.loops;

    sprite.draw(screen);
    EXPECT_EQ(shownFrame(2, 3), 0);
    // Each step spans two intervals. The first leaves the frame alone and the second moves it to
    // the expected frame, which is checked both in the field and on screen.
    for (size_t i = 0; i < c.framesEveryOtherUpdate.size(); ++i) {
        const int before = sprite.frame;
        nextFrame();
        sprite.update();
        EXPECT_EQ(sprite.frame, before) << "the odd interval does not advance";
        nextFrame();
        sprite.update();
        EXPECT_EQ(sprite.frame, c.framesEveryOtherUpdate[i]) << "step " << i;
        sprite.draw(screen);
        EXPECT_EQ(shownFrame(2, 3), c.framesEveryOtherUpdate[i]) << "step " << i;
    }
}

// With loops 0 the sprite stops on the last frame. With 2 it wraps back to frame 0 twice before
// holding frame 3. With -1 it wraps without end. With -3 it is expected to hold the last frame,
// just as 0 does.
INSTANTIATE_TEST_SUITE_P(Loops, SpriteLoopTest,
                         ::testing::Values(LoopCase{0, {1, 2, 3, 3, 3, 3}},
                                           LoopCase{2, {1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 3, 3}},
                                           LoopCase{-1, {1, 2, 3, 0, 1, 2, 3, 0, 1}},
                                           LoopCase{-3, {1, 2, 3, 3, 3}}));

TEST_F(AnimationTest, LoopsCountDownToZero)
{
    Sprite sprite;
    for (const std::string& f : frames) {
        ASSERT_TRUE(sprite.load(f));
    }
    sprite.loops = 2;
    std::vector<int> seen;
    for (int i = 0; i < 40; ++i) {
        nextFrame();
        sprite.update();
        // Records loops only when its value changes, so the vector shows the countdown. 40 updates
        // make 20 frame steps, enough to use up both wraps.
        if (seen.empty() || seen.back() != sprite.loops) {
            seen.push_back(sprite.loops);
        }
    }
    EXPECT_EQ(seen, (std::vector<int>{2, 1, 0}));
    EXPECT_EQ(sprite.frame, 3);
}

TEST_F(AnimationTest, NoTimePassingMeansNoStep)
{
    Sprite sprite;
    ASSERT_TRUE(sprite.load(frames[0]));
    ASSERT_TRUE(sprite.load(frames[1]));
    for (int i = 0; i < 10; ++i) {
        sprite.update(); // the clock stands still
    }
    EXPECT_EQ(sprite.frame, 0);
}

TEST_F(AnimationTest, FramelessSpriteCountsOnWithoutWrappingAndDrawsNothing)
{
    Sprite sprite(0, 0);
    for (int i = 0; i < 20; ++i) {
        nextFrame();
        sprite.update();
    }
    // 20 updates at one step per two intervals give 10, and with no frames there is nothing to
    // wrap around.
    EXPECT_EQ(sprite.frame, 10);
    sprite.draw(screen);
    EXPECT_EQ(shownFrame(0, 0), -1);
}

TEST_F(AnimationTest, EntityAlwaysDrawsFrameZero)
{
    Entity entity(4, 5);
    ASSERT_TRUE(entity.load(frames[2]));
    ASSERT_TRUE(entity.load(frames[1]));
    entity.draw(screen);
    // Frame 1 was loaded second, yet frame 0 (colour 2) is what shows, both here and after the
    // move.
    EXPECT_EQ(shownFrame(4, 5), 2);
    entity.position = Point(6, 5);
    entity.draw(screen);
    EXPECT_EQ(shownFrame(6, 5), 2);
}

TEST_F(AnimationTest, ResettingAMemberWithAFreshSpriteDropsItsFrames)
{
    Sprite sprite(1, 1);
    ASSERT_TRUE(sprite.load(frames[0]));
    // Assigning a freshly built sprite replaces both its frames and its position.
    sprite = Sprite(9, 9);
    EXPECT_EQ(sprite.image.frameCount(), 0);
    EXPECT_EQ(sprite.position, Point(9, 9));
    ASSERT_TRUE(sprite.load(frames[3]));
    sprite.draw(screen);
    EXPECT_EQ(shownFrame(9, 9), 3);
}

TEST_F(AnimationTest, AnimatedImageStepsLikeASpriteAtItsOwnPosition)
{
    AnimatedImage animation;
    for (const std::string& f : frames) {
        ASSERT_TRUE(animation.load(f));
    }
    animation.setX(12);
    animation.setY(13);
    animation.loops = 0;
    std::vector<int> shown;
    for (int i = 0; i < 5; ++i) {
        nextFrame();
        animation.update();
        nextFrame();
        animation.update();
        animation.draw(screen);
        shown.push_back(shownFrame(12, 13));
    }
    // With loops 0 the animation runs to frame 3 and stays there, just as a sprite does.
    EXPECT_EQ(shown, (std::vector<int>{1, 2, 3, 3, 3}));
}

TEST_F(AnimationTest, FramedImageDrawsTheFrameTheOwnerPicks)
{
    FramedImage picture;
    for (const std::string& f : frames) {
        ASSERT_TRUE(picture.load(f));
    }
    picture.image.setX(20);
    picture.image.setY(21);
    // Frames are picked out of order to show that drawing follows the frame field, not a timer.
    for (int frame : {2, 0, 3}) {
        picture.frame = frame;
        picture.draw(screen);
        EXPECT_EQ(shownFrame(20, 21), frame);
    }
}

} // namespace
