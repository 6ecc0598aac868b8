#pragma once
// The scripted visit that draws the golden screens (tests/golden/): the title, the selection, a
// game of "Strength" steered by a fixed pattern of keys for 300 frames (a route on which no
// creature dies that early), and the pause menu. The desktop's in-process test and the browser
// build's visit (tests/web/golden/) both play it, so both draw the same frames from the same
// clock and the same input. No test framework here.
#include "screens/StateMain.h"
#include "support/GameDriver.h"
#include "support/SdlInput.h"

#include <SDL.h>

namespace testsupport
{

// Plays the visit on a game built and started (init) but not yet stepped. At each screen it calls
// screen(name, stored): stored for the four kept in tests/golden ("title", "selection", "game300",
// "pause"); not stored for "game299", the frame before "game300", recorded before that frame is
// run, so the visit's later screens are the same whether it is recorded or not. Returns false if
// the game was not running its sea where the visit expects it.
template <typename Screen> bool playGoldenVisit(GameDriver& game, Screen&& screen)
{
    bool inGame = true;
    game.step();
    game.runFrames(2);
    screen("title", true);

    game.tap(SDLK_RETURN);
    game.runFrames(1);
    screen("selection", true);

    pushKey(SDLK_RETURN, true);
    game.runUntilStateChanges(10);
    pushKey(SDLK_RETURN, false);
    inGame = inGame && game.stateAs<StateMain>() != nullptr;
    const SDLKey route[] = {SDLK_DOWN, SDLK_LEFT, SDLK_UP, SDLK_RIGHT};
    for (int frame = 0; frame < 300; ++frame) {
        if (frame % 40 == 0) {
            if (frame > 0)
                pushKey(route[(frame / 40 - 1) % 4], false);
            pushKey(route[(frame / 40) % 4], true);
        }
        if (frame == 299)
            screen("game299", false);
        game.runFrames(1);
    }
    screen("game300", true);
    inGame = inGame && game.stateAs<StateMain>() != nullptr;

    pushKey(route[(299 / 40) % 4], false);
    game.tap(SDLK_ESCAPE);
    game.tap(SDLK_DOWN);
    screen("pause", true);
    return inGame;
}

} // namespace testsupport
