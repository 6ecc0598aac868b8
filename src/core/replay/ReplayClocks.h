#pragma once
#include "core/base/Clock.h"
#include "core/replay/ReplayStream.h"

// The game's clock while a game is recorded: readings pass through from the clock underneath,
// and while `recording` is set (the game's own frames and state changes, not the frame pacing
// around them) each is noted in the stream.
class RecordingClock final : public Clock
{
  public:
    explicit RecordingClock(Clock& underneath) : inner(underneath) {}

    std::uint32_t ticks() override
    {
        const std::uint32_t t = inner.ticks();
        if (recording && stream) {
            stream->ticks(t);
        }
        return t;
    }
    void delay(std::uint32_t ms) override { inner.delay(ms); }
    long seconds() override
    {
        const long s = inner.seconds();
        if (recording && stream) {
            stream->seconds(s);
        }
        return s;
    }

    Clock& inner;
    StreamWriter* stream = nullptr;
    bool recording = false;
};

// The game's clock while a recording is played back: while `replaying` is set the readings come
// from the stream; otherwise (frame pacing, and everything once the recording is over) from the
// pacing clock.
class ReplayingClock final : public Clock
{
  public:
    explicit ReplayingClock(Clock& pacingClock) : pacing(pacingClock) {}

    std::uint32_t ticks() override { return replaying && stream ? stream->ticks() : pacing.ticks(); }
    void delay(std::uint32_t ms) override { pacing.delay(ms); }
    long seconds() override { return replaying && stream ? stream->seconds() : pacing.seconds(); }

    Clock& pacing;
    StreamReader* stream = nullptr;
    bool replaying = false;
};

// Frame pacing at a multiple of the real speed: the clock underneath, its milliseconds times
// `speed` counted from when the speed was set.
class FasterClock final : public Clock
{
  public:
    FasterClock(Clock& underneath, unsigned times) : inner(underneath) { setSpeed(times); }

    void setSpeed(unsigned times)
    {
        base = ticks();
        from = inner.ticks();
        speed = times;
    }
    std::uint32_t ticks() override { return base + (inner.ticks() - from) * speed; }
    void delay(std::uint32_t ms) override { inner.delay(ms); }
    long seconds() override { return inner.seconds(); }

  private:
    Clock& inner;
    std::uint32_t base = 0;
    std::uint32_t from = 0;
    unsigned speed = 1;
};

// Frame pacing as fast as the machine goes: every reading is a second after the one before, and
// delays return at once.
class RushingClock final : public Clock
{
  public:
    std::uint32_t ticks() override { return now += 1000; }
    void delay(std::uint32_t) override {}
    long seconds() override { return 0; }

  private:
    std::uint32_t now = 0;
};
