#pragma once
#include <cstdint>
#include <string>

// Where the games the player plays go for a world table: the game's own client of the table
// (WorldClient, on the desktop and the port), or the page around the game in a browser, which
// talks to the table itself. WorldWatcher hands them over.
class WorldGames
{
  public:
    virtual ~WorldGames() = default;
    // A game numbered `game` has started.
    virtual void gameStarted(int game) = 0;
    // Game `game` ended with `score` and was saved as the replay at replayPath; `name` is the name
    // entered for it, empty when none was (the score did not reach the local table).
    virtual void gameOver(int game, const std::string& name, std::uint32_t score,
                          const std::string& replayPath) = 0;
    // A game ended that has nothing to send (no score).
    virtual void sendWaiting() = 0;
};
