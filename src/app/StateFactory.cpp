/*
 * Maps a state id to a new screen: createState makes the title, game, credits or game-over screen,
 * while createGameOnly makes only the game.
 */
#include "app/StateFactory.h"

#include "screens/StateCredits.h"
#include "screens/StateGameover.h"
#include "screens/StateMain.h"
#include "screens/StateTitle.h"

std::unique_ptr<BaseState> createState(int id)
{
    switch (id) {
    case STATE_TITLE: return std::make_unique<StateTitle>();
    case STATE_MAIN: return std::make_unique<StateMain>();
    case STATE_CREDITS: return std::make_unique<StateCredits>();
    case STATE_GAMEOVER: return std::make_unique<StateGameover>();
    default: return nullptr;
    }
}

std::unique_ptr<BaseState> createGameOnly(int id)
{
    if (id == STATE_MAIN) {
        return std::make_unique<StateMain>();
    }
    // Every id but the game yields null.
    return nullptr;
}
