#pragma once
#include "world/CurlLibrary.h"
#include "world/WorldGames.h"
#include "world/WorldHttp.h"
#include "world/WorldOutbox.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

// The game's link to a world table (the settings' "world = URL"): asks for a ticket when a game
// starts, and at game over puts the game in the outbox and sends what the outbox holds, all on a
// thread of its own, so that no frame ever waits for the network. Made only when the player set
// a world table: without one nothing is sent anywhere.
//
// Sending: a 2xx answer takes the game out of the outbox, and the table's status of it is asked
// a few times in the background until it is proven, which says the rank on standard error. A 4xx
// answer is final: the game leaves the outbox and the table's reason is said once (except a tag
// already taken, which makes a new key and tries again once, a ticket the table no longer takes,
// which sends the game again without it, and too many games at once, which waits). No answer, or
// a 5xx, keeps the game for the next start and the next game over.
class WorldClient final : public WorldGames
{
  public:
    struct Options {
        std::string url;          // the table's address (a last "/" is left out)
        std::string folder = "."; // the player's folder: the key, the last name and the outbox
        // Null: the one this build uses (CurlLibrary::system()).
        const CurlLibrary* library = nullptr;
        long connectTimeoutMs = 10000;
        long timeoutMs = 60000;
        // Waits before each look at a sent game's status; after the last, the client stops asking.
        std::vector<long> statusDelaysMs = {2000, 4000, 8000, 15000, 30000};
        // Where what the player is told goes, one line at a time (from the client's thread); null:
        // standard error.
        std::function<void(const std::string& line)> say;
    };

    static constexpr const char* kNameFile = "world-name";

    explicit WorldClient(Options options);
    ~WorldClient(); // ends an exchange under way (its game stays in the outbox) and the thread
    WorldClient(const WorldClient&) = delete;
    WorldClient& operator=(const WorldClient&) = delete;

    // Starts the thread, which first sends what the outbox holds.
    void start();
    // A game numbered `game` has started: a ticket is asked for.
    void gameStarted(int game) override;
    // Game `game` ended with `score` and was saved as the replay at replayPath. `name` is the
    // name entered for it; empty when none was (the score did not reach the local table): then
    // the last name entered is used, and without one nothing is sent. Puts the game in the outbox
    // (on this thread, so that it is kept whatever happens next) and asks the thread to send.
    // Either way, the outbox is sent afterwards.
    void gameOver(int game, const std::string& name, std::uint32_t score,
                  const std::string& replayPath) override;
    // A game ended that is not sent (no score): the outbox is sent, as after any game.
    void sendWaiting() override;

    // Whether the thread has nothing left to do now (tests: all sent or kept, no look pending).
    bool idle();
    // The number of requests the thread has made (tests).
    int requestsMade() const { return requests.load(); }

    // The address of the table's API path.
    static std::string join(const std::string& url, const std::string& path);

  private:
    struct Job {
        enum Kind { TICKET, SEND } kind;
        int game = 0;
    };
    struct StatusLook {
        std::string path; // the status URL's path
        std::string name;
        std::uint32_t score = 0;
        std::string note;     // the table's word on why the game is not marked live, if it is not
        std::size_t made = 0; // looks made so far
        std::chrono::steady_clock::time_point due;
    };

    // Puts the game in the outbox; returns its path when it waits for its ticket.
    std::string keep(int game, const std::string& name, std::uint32_t score, const std::string& replayPath);
    void run();
    void askTicket(int game);
    void sendOutbox();
    // Sends one entry; false when the table cannot be reached now (the rest waits too).
    bool sendEntry(const std::string& path);
    void lookAtStatus(StatusLook look);
    HttpResponse exchange(HttpRequest request);
    void say(const std::string& line);
    void sayOnce(const std::string& line, bool& said);

    Options options;
    const CurlLibrary& library;
    WorldHttp http;
    WorldOutbox outbox;

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> jobs;
    std::vector<StatusLook> looks;
    std::map<int, std::string> tickets;          // by game
    std::map<std::string, int> waitingForTicket; // outbox path -> its game, written without one
    bool busy = false;
    std::atomic<bool> stop{false};
    std::atomic<int> requests{0};
    std::thread thread;

    // Said at most once per run.
    bool saidUnreachable = false;
    bool saidNoName = false;
    bool saidNoLibrary = false;
    bool saidNoKey = false;
    std::set<std::string> saidDamaged;
};
