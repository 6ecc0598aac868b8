#pragma once
#include "app/GameRecorder.h"
#include "engine/FrameWatcher.h"
#include "world/WorldClient.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

class SnakeGame;

// Follows the game for the world table, around the recorder it wraps (which it hands every call
// first): a game the player starts asks the client for a ticket; at its game over the replay the
// recorder saved goes to the client with the name entered for it, once the name entry is over
// (or at once when the score opened none). No screen knows of it.
class WorldWatcher final : public FrameWatcher
{
  public:
    WorldWatcher(GameRecorder& recording, WorldGames& world) : recorder(recording), client(world) {}

    void changing(int from, int to, std::vector<StateParam>& carried) override;
    void entered(BaseState& state) override;
    void frameStarting() override { recorder.frameStarting(); }
    void frameDone() override { recorder.frameDone(); }
    void afterFrame(Engine& engine) override;
    void endingAtOnce(Engine& engine) override;

  private:
    // The game that ended, while it waits for its name.
    struct Ended {
        int game = 0;
        std::uint32_t score = 0;
        std::string replay;
    };

    void send(const std::string& name);
    // Sends the game that ended once its name entry is over.
    void sendOnceNamed(Engine& engine);

    GameRecorder& recorder;
    WorldGames& client;
    int games = 0;
    bool ended = false;
    Ended last;
};

// A play run's link to the world table the player set (the settings' "world"), made once the
// game has started (and read its settings): the client, started, and its watcher installed as
// the game's, around the recorder. Null when no table is set: then nothing is sent anywhere and
// no network is touched. `options` gives everything but the address.
// In a browser the link is always made, to the page (which asks the player before it sends).
struct WorldLink {
    std::unique_ptr<WorldGames> games; // the page's, in a browser
    std::unique_ptr<WorldClient> client;
    std::unique_ptr<WorldWatcher> watcher;

    static std::unique_ptr<WorldLink> forGame(SnakeGame& game, GameRecorder& recorder,
                                              WorldClient::Options options = WorldClient::Options());
};

// helixir --world: the top of the world table the player's settings name (printWorldTable).
int showWorldTable(std::FILE* out, std::FILE* err);
