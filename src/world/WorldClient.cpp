/*
 * Links game events to a world table through one background thread. The game-thread calls (start,
 * gameStarted, gameOver, sendWaiting) queue jobs under the mutex and notify the condition
 * variable. run takes jobs one at a time, either asking for a ticket or sending every outbox
 * entry, and between jobs it sleeps until the earliest status look is due. jobs, looks, tickets,
 * waitingForTicket and busy are shared under the mutex, while stop is atomic so the destructor can
 * abort an exchange under way. A finished game is written to the outbox on the calling thread
 * before any sending, so it is kept even if no send ever happens.
 */
#include "world/WorldClient.h"

#include "core/data/AtomicFile.h"
#include "world/PlayerKey.h"
#include "world/WorldJson.h"

#include <cstdio>
#include <unistd.h>

namespace
{
// The ways a table answers a game, by the status and the reason in its answer.
enum class Verdict { TAKEN, TRY_LATER, NEW_KEY, NO_TICKET, REFUSED };

// Order matters: no answer and 5xx are checked first, so a server error is retried whatever reason
// it carries. A 409 becomes NEW_KEY only with reason tag-taken, and bad-ticket is matched by
// reason alone. Examples: 409 with bad-ticket gives NO_TICKET, 403 with no reason gives REFUSED,
// and a 3xx gives TRY_LATER.
Verdict verdictOf(const HttpResponse& response, const std::string& reason)
{
    if (!response.answered() || response.status >= 500) {
        return Verdict::TRY_LATER;
    }
    if (response.status >= 200 && response.status < 300) {
        return Verdict::TAKEN;
    }
    if (response.status == 429) {
        return Verdict::TRY_LATER; // too many at once: the game waits, as for a server that is down
    }
    if (response.status == 409 && reason == "tag-taken") {
        return Verdict::NEW_KEY;
    }
    if (reason == "bad-ticket") {
        return Verdict::NO_TICKET;
    }
    return response.status >= 400 ? Verdict::REFUSED : Verdict::TRY_LATER;
}

// Example: "replays/run7.hxr" gives "run7.hxr"; a path without a slash is returned whole.
std::string fileNameOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A file of the player's folder: a bare name in the working folder.
std::string inFolder(const std::string& folder, const std::string& name)
{
    return folder.empty() || folder == "." ? name : folder + "/" + name;
}

// Accepts 1 to 128 hex digits in either case; only such an id is pasted into a status path.
bool plainId(const std::string& id)
{
    return !id.empty() && id.size() <= 128 &&
           id.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
}
} // namespace

// library is bound from options before http takes it, which works because options is declared
// before library and http. Trailing slashes are stripped so that join with "/api/..." gives a
// single slash.
WorldClient::WorldClient(Options given)
    : options(std::move(given)), library(options.library ? *options.library : CurlLibrary::system()),
      http(library), outbox(inFolder(options.folder, WorldOutbox::kFolder))
{
    while (!options.url.empty() && options.url.back() == '/') {
        options.url.pop_back();
    }
}

// stop is set under the mutex so that run, which checks it while holding the lock, cannot miss
// this notify between its check and its wait. The same flag aborts an exchange in WorldHttp, so
// the join does not wait out a timeout.
WorldClient::~WorldClient()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        stop = true;
    }
    wake.notify_all();
    if (thread.joinable()) {
        thread.join();
    }
}

// Example: join("host/", "/api/tickets") gives "host/api/tickets". Every caller here passes a path
// that begins with a slash.
std::string WorldClient::join(const std::string& url, const std::string& path)
{
    std::string base = url;
    while (!base.empty() && base.back() == '/') {
        base.pop_back();
    }
    return base + path;
}

void WorldClient::say(const std::string& line)
{
    if (options.say) {
        options.say(line);
    } else {
        std::fprintf(stderr, "%s\n", line.c_str());
    }
}

// The flag is set before the line is said, so the same situation stays silent for the rest of the
// run.
void WorldClient::sayOnce(const std::string& line, bool& said)
{
    if (!said) {
        said = true;
        say(line);
    }
}

// Without a usable library no thread is made, and every later call sees a thread that is not
// joinable, so gameOver only keeps games in the outbox. The first job is a SEND, so games left
// from earlier runs go out before any new one.
void WorldClient::start()
{
    if (!library.usable()) {
        sayOnce("World table: " + library.problem + ": your games wait in " + outbox.folder + "/",
                saidNoLibrary);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        jobs.push_back({Job::SEND, 0});
    }
    // No notify is needed: the job is queued before the thread exists, and run checks jobs before
    // it ever waits.
    thread = std::thread(&WorldClient::run, this);
}

void WorldClient::gameStarted(int game)
{
    // Without a thread no ticket is asked for.
    if (!thread.joinable()) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        jobs.push_back({Job::TICKET, game});
    }
    wake.notify_all();
}

void WorldClient::gameOver(int game, const std::string& entered, std::uint32_t score,
                           const std::string& replayPath)
{
    // keep runs on the calling thread even without a thread, so the game is on disk before this
    // returns.
    const std::string path = keep(game, entered, score, replayPath);
    if (!thread.joinable()) {
        return; // kept for a run that can send it
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Only a path that keep returned, meaning a game kept without a ticket, is noted. Jobs run
        // in order, so a TICKET job queued at gameStarted finishes before this SEND reaches the
        // entry, and sendEntry can then add the ticket.
        if (!path.empty()) {
            waitingForTicket[path] = game;
        }
        jobs.push_back({Job::SEND, game});
    }
    wake.notify_all();
}

void WorldClient::sendWaiting()
{
    if (!thread.joinable()) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        jobs.push_back({Job::SEND, 0});
    }
    wake.notify_all();
}

std::string WorldClient::keep(int game, const std::string& entered, std::uint32_t score,
                              const std::string& replayPath)
{
    const std::string nameFile = inFolder(options.folder, kNameFile);
    std::string name = entered;
    std::string why;
    // A plain entered name is saved for later. An empty or unacceptable one falls back to the name
    // file, when that file holds a plain name.
    if (OutboxEntry::plainName(name)) {
        // Remembered for the games that end without a name entry.
        AtomicFile::replace(nameFile, name + "\n");
    } else {
        std::string kept;
        name.clear();
        if (readWholeFile(nameFile, 64, kept, why)) {
            // Keeps only the first line; a file without a newline is taken whole, since find then
            // gives npos.
            kept = kept.substr(0, kept.find('\n'));
            if (OutboxEntry::plainName(kept)) {
                name = kept;
            }
        }
    }
    if (name.empty()) {
        sayOnce("World table: games are sent under the last name entered at a high score, and none has been "
                "entered yet: the game of " +
                    std::to_string(score) + " is not sent",
                saidNoName);
        return std::string();
    }
    OutboxEntry entry;
    entry.name = name;
    entry.score = score;
    // The whole replay is read into memory, with 16 MiB passed as the limit.
    if (!readWholeFile(replayPath, 16 * 1024 * 1024, entry.replay, why)) {
        say("World table: the game of " + std::to_string(score) + " is not sent: its replay " + replayPath +
            " cannot be read: " + why);
        return std::string();
    }
    {
        // tickets is filled by the thread, so it is read under the mutex; the ticket may not have
        // come yet.
        std::lock_guard<std::mutex> lock(mutex);
        const auto ticket = tickets.find(game);
        if (ticket != tickets.end()) {
            entry.ticket = ticket->second;
        }
    }
    std::string fileName = fileNameOf(replayPath);
    // Example: "run7.hxr" becomes "run7". A name that is exactly ".hxr" keeps its suffix, because
    // the size must exceed 4.
    if (fileName.size() > 4 && fileName.compare(fileName.size() - 4, 4, ".hxr") == 0) {
        fileName.resize(fileName.size() - 4);
    }
    const std::string path = outbox.put(fileName, entry, why);
    if (path.empty()) {
        say("World table: the game of " + std::to_string(score) + " cannot be kept in " + outbox.folder +
            "/: " + why);
        return std::string();
    }
    // Without its ticket yet: the thread adds it if it comes before the game is sent.
    return entry.ticket.empty() ? path : std::string();
}

bool WorldClient::idle()
{
    std::lock_guard<std::mutex> lock(mutex);
    // busy covers the time a job or look runs with the mutex released, when jobs and looks can
    // both be empty while work is still under way.
    return !busy && jobs.empty() && looks.empty();
}

// Jobs come before status looks: a look is taken only when no job waits. Each piece of work runs
// with the mutex released, so game-thread calls never wait on the network. After every wait the
// loop starts over, checking stop, jobs and the soonest due time again, since a new job or look
// may have arrived meanwhile.
void WorldClient::run()
{
    std::unique_lock<std::mutex> lock(mutex);
    while (!stop) {
        if (!jobs.empty()) {
            const Job job = jobs.front();
            jobs.pop_front();
            busy = true;
            lock.unlock();
            if (job.kind == Job::TICKET) {
                askTicket(job.game);
            } else {
                sendOutbox();
            }
            lock.lock();
            busy = false;
            continue;
        }
        if (looks.empty()) {
            wake.wait(lock);
            continue;
        }
        auto soonest = looks.begin();
        for (auto look = looks.begin(); look != looks.end(); ++look) {
            if (look->due < soonest->due) {
                soonest = look;
            }
        }
        // A wake-up before the due time, from a new job or the destructor, makes the loop check
        // everything again instead of taking the look early.
        if (std::chrono::steady_clock::now() < soonest->due) {
            wake.wait_until(lock, soonest->due);
            continue;
        }
        // Copied before erase, since soonest points into the vector.
        const StatusLook look = *soonest;
        looks.erase(soonest);
        busy = true;
        lock.unlock();
        lookAtStatus(look);
        lock.lock();
        busy = false;
    }
}

HttpResponse WorldClient::exchange(HttpRequest request)
{
    // The options' timeouts replace the request's own. Passing stop lets the destructor end the
    // exchange.
    request.connectTimeoutMs = options.connectTimeoutMs;
    request.timeoutMs = options.timeoutMs;
    ++requests;
    return http.send(request, stop);
}

void WorldClient::askTicket(int game)
{
    HttpRequest request;
    request.method = "POST";
    request.url = join(options.url, "/api/tickets");
    const HttpResponse response = exchange(request);
    if (response.status != 201 && response.status != 200) {
        return; // the game is sent without one: proven, not marked live
    }
    const std::string ticket = worldjson::text(response.body, "ticket");
    // A ticket that plainTicket rejects is dropped, so its text never reaches a request header.
    if (OutboxEntry::plainTicket(ticket)) {
        std::lock_guard<std::mutex> lock(mutex);
        tickets[game] = ticket;
    }
}

void WorldClient::sendOutbox()
{
    // Entries go one by one in the order outbox.paths gives. The first false, meaning the table
    // cannot be reached, ends the pass and leaves the rest for the next SEND job.
    for (const std::string& path : outbox.paths()) {
        if (stop || !sendEntry(path)) {
            return;
        }
    }
}

bool WorldClient::sendEntry(const std::string& path)
{
    OutboxEntry entry;
    std::string why;
    if (!WorldOutbox::read(path, entry, why)) {
        // (Gone meanwhile: another copy of the game sent it.)
        if (::access(path.c_str(), F_OK) == 0 && saidDamaged.insert(path).second) {
            say("World table: " + path + " cannot be sent: " + why + " (it stays where it is)");
        }
        return true;
    }
    int game = -1;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // The path is taken off the list either way. game stays set only when a ticket has arrived
        // and the entry still has none, and that is the only case in which the file is rewritten.
        const auto waiting = waitingForTicket.find(path);
        if (waiting != waitingForTicket.end()) {
            game = waiting->second;
            waitingForTicket.erase(waiting);
            const auto ticket = tickets.find(game);
            if (ticket != tickets.end() && entry.ticket.empty()) {
                entry.ticket = ticket->second;
            } else {
                game = -1;
            }
        }
    }
    if (game >= 0) {
        outbox.replace(path, entry, why); // the ticket that came late goes with it from now on
    }

    // The key is read, or made, again for each entry, so a key renewed for an earlier entry is
    // used.
    std::string key = PlayerKey(inFolder(options.folder, PlayerKey::kFile)).get(why);
    if (key.empty()) {
        sayOnce("World table: no key can be kept for you: " + why + "; your games wait in " + outbox.folder +
                    "/",
                saidNoKey);
        return false;
    }
    bool renewed = false;
    // A retry happens only after a refused ticket is cleared (once, since it is never restored) or
    // after the one key renewal. At most two retries follow, so the third attempt always ends in a
    // return.
    for (int attempt = 0; attempt < 3; ++attempt) {
        HttpRequest request;
        request.method = "POST";
        request.url = join(options.url, "/api/submissions");
        // The empty "Expect:" header stops libcurl from sending Expect: 100-continue and pausing
        // before a large POST body.
        request.headers = {"Content-Type: application/octet-stream", "Authorization: Bearer " + key,
                           "X-Helixir-Name: " + entry.name, "Expect:"};
        if (!entry.ticket.empty()) {
            request.headers.push_back("X-Helixir-Ticket: " + entry.ticket);
        }
        request.body = entry.replay;
        const HttpResponse response = exchange(request);
        const std::string reason = worldjson::text(response.body, "error");
        switch (verdictOf(response, reason)) {
        case Verdict::TAKEN: {
            WorldOutbox::remove(path);
            std::string status = worldjson::text(response.body, "status");
            const std::string id = worldjson::text(response.body, "id");
            // When the answer has no /api/ status path, one is built from a plain id; example: id
            // "3f" gives "/api/submissions/3f". With neither, no status look is made.
            if (status.compare(0, 5, "/api/") != 0 && plainId(id)) {
                status = "/api/submissions/" + id;
            }
            // The first look waits statusDelaysMs[0]; an empty list turns status looks off.
            if (status.compare(0, 5, "/api/") == 0 && !options.statusDelaysMs.empty()) {
                std::lock_guard<std::mutex> lock(mutex);
                looks.push_back({status, entry.name, entry.score, worldjson::text(response.body, "note"), 0,
                                 std::chrono::steady_clock::now() +
                                     std::chrono::milliseconds(options.statusDelaysMs.front())});
            }
            return true;
        }
        case Verdict::TRY_LATER:
            // The entry stays in the outbox. Returning false stops sendOutbox, so the other
            // entries are not tried against a table that cannot take them.
            sayOnce("World table: " + options.url + " cannot take games now (" +
                        (response.answered() ? "it answers " + std::to_string(response.status)
                                             : response.failure) +
                        "): they wait in " + outbox.folder + "/ and are sent at the next start or game over",
                    saidUnreachable);
            return false;
        case Verdict::NO_TICKET:
            // A ticket the table no longer takes (too old: the game waited in the outbox): the
            // game goes without it, proven but not marked live.
            if (!entry.ticket.empty()) {
                entry.ticket.clear();
                continue;
            }
            [[fallthrough]];
        case Verdict::NEW_KEY:
            // Reached by tag-taken, and by bad-ticket without a ticket: either one renews the key
            // once when the status is 409. Anything else falls through to REFUSED.
            if (!renewed && response.status == 409) {
                renewed = true;
                key = PlayerKey(inFolder(options.folder, PlayerKey::kFile)).renew(why);
                if (key.empty()) {
                    sayOnce("World table: no key can be kept for you: " + why, saidNoKey);
                    return false;
                }
                continue;
            }
            [[fallthrough]];
        case Verdict::REFUSED: {
            // A refusal is final: the entry is removed, and the table's message, or else its
            // status, is said for each refused game.
            WorldOutbox::remove(path);
            const std::string message = worldjson::text(response.body, "message");
            say("World table: the game of " + std::to_string(entry.score) + " by " + entry.name +
                " was refused: " +
                (message.empty() ? "the table answers " + std::to_string(response.status) : message));
            return true;
        }
        }
    }
    return true;
}

// A GET of the status path. proven, refuted and refused end the look. No state (no answer, or a
// status other than 200), pending or set-aside schedules the next look with the next delay.
void WorldClient::lookAtStatus(StatusLook look)
{
    HttpRequest request;
    request.url = join(options.url, look.path);
    const HttpResponse response = exchange(request);
    const std::string state =
        response.status == 200 ? worldjson::text(response.body, "state") : std::string();
    if (state == "proven") {
        const long rank = worldjson::number(response.body, "rank");
        const std::string tag = worldjson::text(response.body, "entry", "tag");
        const bool live = worldjson::flag(response.body, "live");
        // Example: name "p", tag "7q", score 900, rank 3 and live give "p-7q's 900 is #3, played
        // live".
        say("World table: " + look.name + (tag.empty() ? "" : "-" + tag) + "'s " +
            std::to_string(look.score) +
            (rank > 0 ? " is #" + std::to_string(rank) : std::string(" is on the table")) +
            (live                ? ", played live"
             : look.note.empty() ? ""
                                 : " (not marked live: " + look.note + ")"));
        return;
    }
    if (state == "refuted" || state == "refused") {
        const std::string verdict = worldjson::text(response.body, "verdict");
        say("World table: the game of " + std::to_string(look.score) + " by " + look.name + " was " + state +
            (verdict.empty() ? std::string() : ": " + verdict));
        return;
    }
    if (state.empty() || state == "pending" || state == "set-aside") {
        ++look.made;
        // With the five default delays this makes five looks in all: after the fifth, made reaches
        // 5 and the game is no longer followed.
        if (look.made < options.statusDelaysMs.size()) {
            look.due = std::chrono::steady_clock::now() +
                       std::chrono::milliseconds(options.statusDelaysMs[look.made]);
            std::lock_guard<std::mutex> lock(mutex);
            looks.push_back(look);
        }
    }
}
