// Enters and leaves the title and the game over and over through the real menus ("Start",
// "Strength", a few frames of play, the pause menu's "Quit to Title"), so that a leak check
// (LeakSanitizer in the sanitizer build, or valgrind) and the resident memory show whether every
// picture, font, sound and track a state loads is freed again.
//   state_cycles CYCLES
#include "screens/StateMain.h"
#include "screens/StateTitle.h"
#include "soak/SoakSupport.h"

int main(int argc, char** argv)
{
    const long cycles = argc > 1 ? std::atol(argv[1]) : 1000;
    soak::Driver driver;
    driver.step(); // the title
    long firstKb = -1;
    for (long i = 0; i < cycles; ++i) {
        if (!dynamic_cast<StateTitle*>(driver.game->state.get())) {
            std::fprintf(stderr, "cycle %ld: not on the title\n", i);
            return 1;
        }
        driver.runFrames(1);              // the splash
        driver.tap(SDLK_RETURN);          // "Start"
        soak::pushKey(SDLK_RETURN, true); // "Strength"
        if (!driver.runUntilStateChanges(10) || !dynamic_cast<StateMain*>(driver.game->state.get())) {
            std::fprintf(stderr, "cycle %ld: the game did not start\n", i);
            return 1;
        }
        soak::pushKey(SDLK_RETURN, false);
        driver.runFrames(5);
        driver.tap(SDLK_ESCAPE);
        driver.tap(SDLK_DOWN); // "Quit to Title"
        soak::pushKey(SDLK_RETURN, true);
        if (!driver.runUntilStateChanges(10)) {
            std::fprintf(stderr, "cycle %ld: the pause menu did not return to the title\n", i);
            return 1;
        }
        soak::pushKey(SDLK_RETURN, false);
        if (i == 9)
            firstKb = soak::residentKb();
        if ((i + 1) % 100 == 0) {
            std::printf("%ld cycles: %ld KB resident (after 10: %ld KB)\n", i + 1, soak::residentKb(),
                        firstKb);
            std::fflush(stdout);
        }
    }
    return 0;
}
