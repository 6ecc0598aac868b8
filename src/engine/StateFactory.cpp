#include "engine/StateFactory.h"

#include "game/StateMain.h"
#include "screens/StateTitle.h"

std::unique_ptr<BaseState> createState(int id)
{
    switch (id) {
    case STATE_TITLE:
        return std::make_unique<StateTitle>();
    case STATE_MAIN:
        return std::make_unique<StateMain>();
    case STATE_CREDITS:
    case STATE_GAMEOVER:
        // The screens are not built yet: the plain state stands in for them.
        return std::make_unique<BaseState>();
    default:
        return nullptr;
    }
}
