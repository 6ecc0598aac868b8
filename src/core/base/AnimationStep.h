#pragma once
#include "core/base/Timer.h"

// One animation step, shared by Sprite and AnimatedImage: tick the timer; on every second
// interval (count below 0) move to the next frame. Past the last frame the pass is over: start
// again while loops is -1 or above 0 (counting loops down), else rest on the last frame. The
// frame is compared unsigned, so an animation without frames counts on and never wraps.
void advanceAnimation(Timer& timer, int& frame, int& loops, int frameCount);
