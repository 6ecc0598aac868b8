// Plays the demo through the real game for a number of frames, headless (SDL's dummy drivers)
// and on a manual clock, so that hours of play take minutes. Built normally for a short run in
// the test suite, and with the sanitizers for the long one:
//   game_soak FRAMES [REPORT_EVERY]
#include "screens/StateMain.h"
#include "soak/SoakSupport.h"

#include <algorithm>

int main(int argc, char** argv)
{
    const long frames = argc > 1 ? std::atol(argv[1]) : 100000;
    const long every = std::max(1L, argc > 2 ? std::atol(argv[2]) : 10000);
    soak::Driver driver;

    // The title, then "Demo".
    driver.step();
    driver.runFrames(2);
    driver.tap(SDLK_DOWN);
    soak::pushKey(SDLK_RETURN, true);
    driver.runUntilStateChanges(10);
    soak::pushKey(SDLK_RETURN, false);
    auto* demo = dynamic_cast<StateMain*>(driver.game->state.get());
    if (!demo || !demo->isDemo()) {
        std::fprintf(stderr, "the demo did not start\n");
        return 1;
    }

    const std::uint64_t changes = driver.game->stateChanges;
    for (long done = 0; done < frames; done += every) {
        const long n = std::min(every, frames - done);
        if (!driver.runFrames(n) || driver.game->stateChanges != changes) {
            std::fprintf(stderr, "the demo ended by itself after about %ld frames\n", done + n);
            return 1;
        }
        std::size_t segments = 0;
        for (const Creature& c : demo->playfield.creatures)
            segments += c.segments.size();
        std::printf(
            "frame %ld: %zu creatures, %zu segments, plague limit %u, mutation limit %u, %ld KB resident\n",
            done + n, demo->playfield.creatures.size(), segments, demo->playfield.plagueLimit,
            demo->playfield.mutationLimit, soak::residentKb());
        std::fflush(stdout);
    }
    return 0;
}
