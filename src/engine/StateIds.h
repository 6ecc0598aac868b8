#pragma once

// Ids of the game's states, written into BaseState::next.
enum StateId {
    STATE_NONE = 0,
    STATE_TITLE = 1,
    STATE_MAIN = 3,
    STATE_CREDITS = 4,
    STATE_GAMEOVER = 5,
};
