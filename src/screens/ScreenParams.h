#pragma once
#include "engine/StateParam.h"

#include <vector>

// What the screens hand each other in their params, by name. The records stay as they always
// were; this is the one place that knows which record means what:
//   record 0  the character, from the title to the game (1 Speed, 2 Poison, 3 Strength; 0: none)
//   record 1  into the game: 1 for the demo, 0 for a game the player chose;
//             out of the game into the game-over screen: the final score (0: no score)
// The title's "Hi Scores" hands the game-over screen a single record: the table only.
namespace ScreenParams
{

using Records = std::vector<StateParam>;

// The character chosen, or 0 when none was.
inline int character(const Records& records)
{
    return records.empty() ? 0 : records[0].intValue;
}

// Whether the game is to be the self-playing demo.
inline bool demo(const Records& records)
{
    return records.size() > 1 && records[1].intValue != 0;
}

// The final score of the game that ended, or 0 when there is none (no name is asked for).
inline int score(const Records& records)
{
    return records.size() > 1 ? records[1].intValue : 0;
}

// A game with this character, the demo or not: exactly the two records the game reads.
inline void setGame(Records& records, int character, bool demo)
{
    records.resize(2);
    records[0] = StateParam();
    records[0].intValue = character;
    records[1] = StateParam();
    records[1].intValue = demo ? 1 : 0;
}

// The game's final score for the game-over screen; the character stays as it was.
inline void setScore(Records& records, int score)
{
    if (records.size() < 2) {
        records.resize(2);
    }
    records[1] = StateParam();
    records[1].intValue = score;
}

// The game-over screen showing the table only, as the title's "Hi Scores" asks for it.
inline void setTableOnly(Records& records)
{
    records.resize(1);
}

// Back to the title from the game-over screen: two records, as the title always gets them.
inline void setBackToTitle(Records& records)
{
    records.resize(2);
}

} // namespace ScreenParams
