#include "app/WorldWatcher.h"

#include "app/SnakeGame.h"
#include "engine/Engine.h"
#include "engine/Platform.h"
#include "engine/StateIds.h"
#include "screens/ScreenParams.h"
#include "screens/StateGameover.h"
#include "world/WorldTable.h"

void WorldWatcher::changing(int from, int to, std::vector<StateParam>& carried)
{
    const std::string savedBefore = recorder.lastSaved;
    recorder.changing(from, to, carried);
    if (to == STATE_MAIN && !ScreenParams::demo(carried)) {
        client.gameStarted(++games);
    }
    ended = false;
    const int score = ScreenParams::score(carried);
    // A score of 0 is no score: the game-over screen asks no name for it, and no table has a place
    // for it.
    if (from == STATE_MAIN && to == STATE_GAMEOVER) {
        if (score > 0 && recorder.lastSaved != savedBefore) {
            ended = true;
            last = {games, static_cast<std::uint32_t>(score), recorder.lastSaved};
        } else {
            client.sendWaiting(); // what waits is sent after every game
        }
    }
}

void WorldWatcher::entered(BaseState& state)
{
    recorder.entered(state);
    if (!ended) {
        return;
    }
    const StateGameover* over = dynamic_cast<const StateGameover*>(&state);
    if (!over || !over->entering) {
        // The score did not reach the local table, so nobody was asked for a name.
        send(std::string());
    }
}

void WorldWatcher::afterFrame(Engine& engine)
{
    recorder.afterFrame(engine);
    sendOnceNamed(engine);
}

void WorldWatcher::endingAtOnce(Engine& engine)
{
    recorder.endingAtOnce(engine);
    // The name entry stored what was chosen: the game goes into the outbox before the program
    // ends, to be sent at the next start.
    sendOnceNamed(engine);
}

void WorldWatcher::sendOnceNamed(Engine& engine)
{
    if (!ended) {
        return;
    }
    const StateGameover* over = dynamic_cast<const StateGameover*>(engine.state.get());
    if (over && !over->entering) {
        // The name entry is over: the fourth letter, or the window closed or the display lost
        // during it.
        send(over->name);
    }
}

void WorldWatcher::send(const std::string& name)
{
    ended = false;
    client.gameOver(last.game, name, last.score, last.replay);
}

namespace
{
// The page around the game in a browser: it asks the player, and talks to the table itself.
class PageGames final : public WorldGames
{
  public:
    void gameStarted(int game) override { Platform::gameStarted(game); }
    void gameOver(int game, const std::string& name, std::uint32_t score,
                  const std::string& replayPath) override
    {
        Platform::gameOver(game, name, score, replayPath);
    }
    void sendWaiting() override {}
};
} // namespace

std::unique_ptr<WorldLink> WorldLink::forGame(SnakeGame& game, GameRecorder& recorder,
                                              WorldClient::Options options)
{
#ifdef __EMSCRIPTEN__
    // In a browser the page decides: it sends nothing before the player agrees.
    (void)options;
    auto page = std::make_unique<WorldLink>();
    page->games = std::make_unique<PageGames>();
    page->watcher = std::make_unique<WorldWatcher>(recorder, *page->games);
    game.watcher = page->watcher.get();
    return page;
#else
    if (game.settings.settings.world.empty()) {
        return nullptr;
    }
    auto link = std::make_unique<WorldLink>();
    options.url = game.settings.settings.world;
    link->client = std::make_unique<WorldClient>(options);
    link->client->start();
    link->watcher = std::make_unique<WorldWatcher>(recorder, *link->client);
    game.watcher = link->watcher.get();
    return link;
#endif
}

int showWorldTable(std::FILE* out, std::FILE* err)
{
    std::string path;
#ifndef HELIXIR_HANDHELD
    path = SnakeGame::userSettingsPath();
#endif
    SettingsFile settings;
    if (!path.empty()) {
        settings.load(path);
    }
    const std::string& url = settings.settings.world;
    return printWorldTable(url, path, url.empty() ? CurlLibrary() : CurlLibrary::system(), out, err);
}
