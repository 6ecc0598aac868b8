#pragma once
#include <cstdint>

enum TimerUnit {
    FPS15 = 0,
    FPS30 = 1,
    FPS50 = 2,
    FPS60 = 3,
    FREE = 4,
    FREE2 = 5,
    MILLISECOND = 6,
    CENTISECOND = 7,
    DECISECOND = 8,
    SECOND = 9,
    MINUTE = 10,
    HOUR = 11,
};

// Counts fixed intervals on the millisecond clock. tick() decreases count by one each time more
// than one interval has passed since the last counted tick; the owner reads and resets count.
class Timer
{
  public:
    int unit;
    int count;
    int reload;             // kept for the owner; the timer never uses it
    std::uint32_t lastTick; // clock reading when the last interval was counted
    float interval;         // milliseconds, set from unit by applyUnit()

    Timer();
    void applyUnit();
    void tick();

    static float intervalFor(int unit);
};
