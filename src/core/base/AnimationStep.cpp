/*
 * Moves an animation one frame on by its timer. Past the last frame it wraps, counts a loop down,
 * or holds the last frame.
 */
#include "core/base/AnimationStep.h"

void advanceAnimation(Timer& timer, int& frame, int& loops, int frameCount)
{
    timer.tick();
    if (timer.count < 0) {
        ++frame;
        timer.count = 1;
    }
    const unsigned last = static_cast<unsigned>(frameCount) - 1u;
    if (static_cast<unsigned>(frame) <= last) {
        return;
    }
    // Example: with 4 frames, frame 4 and loops 2, the last frame is 3, so loops becomes 1 and the
    // frame goes back to 0.
    if (loops == -1) {
        frame = 0;
    } else if (loops > 0) {
        --loops;
        frame = 0;
    } else {
        frame = frameCount - 1;
    }
}
