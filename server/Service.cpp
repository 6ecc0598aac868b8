/*
 * Serves the world table over HTTP with cpp-httplib and runs verifier workers beside it, all over
 * one Store. start() launches the worker threads and a housekeeping thread, then, when listening,
 * builds the server, installs routes() and binds; serve() blocks in the listen loop until stop().
 * postSubmission() checks a replay, stores it and notifies the wake condition, on which
 * workerLoop() sleeps before taking a leased job, running the verifier and recording its verdict.
 * Besides the store, the limiters and the metrics, the handlers and threads share only the
 * stopping flag and the wakeLock/wake pair.
 */
#include "Service.h"

#include "LiveCheck.h"
#include "core/replay/ReplayFile.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <httplib.h>
#include <nlohmann/json.hpp>

using nlohmann::json;

namespace
{
const char* const kJson = "application/json; charset=utf-8";

// Always eight lowercase digits, zero-padded: 0x1a gives "0000001a", the form parseRules() reads
// back.
std::string hex8(std::uint32_t v)
{
    char text[9];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(v));
    return text;
}

// Accepts exactly eight hex digits in either case, so "0000001A" yields 0x1a; eight digits fit in
// 32 bits, so the conversion cannot overflow. A refused text leaves `rules` unchanged.
bool parseRules(const std::string& text, std::uint32_t& rules)
{
    if (text.size() != 8 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
        return false;
    }
    rules = static_cast<std::uint32_t>(std::stoul(text, nullptr, 16));
    return true;
}

// A small decimal count within [low, high]; `fallback` when absent.
bool parseCount(const httplib::Request& req, const char* name, int fallback, int low, int high, int& out)
{
    if (!req.has_param(name)) {
        out = fallback;
        return true;
    }
    const std::string text = req.get_param_value(name);
    // Six digits at most keeps std::stoi within range (999999); signs, spaces and empty values are
    // refused before it runs. Leading zeros pass: n=007 reads as 7.
    if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    out = std::stoi(text);
    return out >= low && out <= high;
}

std::string isoDate(std::int64_t millis)
{
    // Division truncates, so 1500 ms formats as 1970-01-01T00:00:01Z; gmtime_r is the reentrant
    // POSIX form, which matters since handlers run on several threads.
    const std::time_t seconds = static_cast<std::time_t>(millis / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

const char* characterName(int character)
{
    switch (character) {
    case 1: return "Speed";
    case 2: return "Poison";
    case 3: return "Strength";
    default: return "none";
    }
}

const char* stateName(const TableEntry& e)
{
    // Deletion outranks hiding, and hiding outranks the verification state, so an entry both
    // deleted and hidden reports "deleted".
    if (e.deleted) {
        return "deleted";
    }
    if (e.hidden) {
        return "hidden";
    }
    switch (e.state) {
    case EntryState::Pending: return "pending";
    case EntryState::Proven: return "proven";
    case EntryState::Refuted: return "refuted";
    case EntryState::Refused: return "refused";
    case EntryState::SetAside: return "set-aside";
    }
    // Reached only by an EntryState value outside the listed cases.
    return "pending";
}

json entryJson(const TableEntry& e)
{
    json j = {{"id", e.id},
              {"name", e.name},
              {"tag", e.tag},
              {"character", characterName(e.character)},
              {"score", e.score},
              {"frames", e.frames},
              {"date", isoDate(e.received)},
              {"live", e.live},
              {"rules", hex8(e.rules)},
              {"replay", "/api/replays/" + e.id + ".hxr"}};
    // Rank is written only when positive, so an unranked entry's JSON has no rank key at all.
    if (e.rank > 0) {
        j["rank"] = e.rank;
    }
    return j;
}

json entriesJson(const std::vector<TableEntry>& entries)
{
    json list = json::array();
    for (const TableEntry& e : entries) {
        list.push_back(entryJson(e));
    }
    return list;
}

json seasonJson(const Season& s, std::uint32_t current)
{
    return {{"rules", hex8(s.rules)},
            {"first", isoDate(s.first)},
            {"last", isoDate(s.last)},
            {"entries", s.entries},
            {"current", s.rules == current}};
}

void answer(httplib::Response& res, int status, const json& body)
{
    res.status = status;
    // A moderator's reason may hold anything: bytes that are not UTF-8 are replaced, not refused.
    res.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace), kJson);
}

void notFound(httplib::Response& res, const std::string& what)
{
    answer(res, 404, {{"error", "not-found"}, {"message", what}});
}
} // namespace

// The limiters read `config` after it was moved in; this works because `config` is declared before
// them in the class and members are initialized in declaration order.
Service::Service(ServiceConfig c, Store& s, Now clock)
    : config(std::move(c)), store(s), now(std::move(clock)), keyLimiter(config.keyPerMinute, config.keyBurst),
      addressLimiter(config.addressPerMinute, config.addressBurst),
      ticketLimiter(config.ticketsPerMinute, config.ticketsBurst)
{
}

Service::~Service()
{
    // stop() comes first so every loop sees `stopping` and leaves; joining then waits out a
    // verifier run in progress.
    stop();
    for (std::thread& t : threads) {
        if (t.joinable()) {
            t.join();
        }
    }
}

void Service::refuse(httplib::Response& res, const Refusal& refusal)
{
    metrics.refusal(refusal.reason);
    answer(res, refusal.status, {{"error", refusal.reason}, {"message", refusal.message}});
}

std::string Service::clientAddress(const httplib::Request& req) const
{
    // X-Real-IP is read only when behindProxy is set and the peer is loopback; from any other
    // peer, or when the header is empty or longer than 45 characters, the socket's own address is
    // used.
    if (config.behindProxy && (req.remote_addr == "127.0.0.1" || req.remote_addr == "::1")) {
        const std::string real = req.get_header_value("X-Real-IP");
        if (!real.empty() && real.size() <= 45) {
            return real;
        }
    }
    return req.remote_addr;
}

bool Service::start()
{
    // Workers and housekeeping run even when binding later fails; the destructor stops and joins
    // them.
    for (int i = 0; i < config.workers; ++i) {
        threads.emplace_back([this, i] { workerLoop(i); });
    }
    threads.emplace_back([this] { housekeeping(); });
    if (!config.listen) {
        return true;
    }
    http = std::make_unique<httplib::Server>();
    routes();
    if (config.port == 0) {
        // Port 0 lets the system pick a free port, which boundPort() then reports.
        port = http->bind_to_any_port(config.host);
    } else {
        // A failed bind becomes -1, so the check below treats both bind calls alike.
        port = http->bind_to_port(config.host, config.port) ? config.port : -1;
    }
    if (port <= 0) {
        std::fprintf(stderr, "helixir-server: cannot listen on %s:%d\n", config.host.c_str(), config.port);
        return false;
    }
    return true;
}

void Service::serve()
{
    if (http) {
        // Blocks until http->stop(); with no server (listen off) it returns at once.
        http->listen_after_bind();
    }
}

void Service::stop()
{
    // The flag is set before the lock and the notify is sent under it: a thread that checked its
    // predicate under wakeLock is then either past the check or already waiting, so no waiter
    // misses the wake.
    stopping = true;
    if (http) {
        http->stop();
    }
    std::lock_guard<std::mutex> hold(wakeLock);
    wake.notify_all();
}

void Service::waitForStop()
{
    std::unique_lock<std::mutex> hold(wakeLock);
    // The predicate sends back to sleep both spurious wakeups and the notify_one of a submission,
    // which is not a stop.
    wake.wait(hold, [this] { return stopping.load(); });
}

void Service::routes()
{
    httplib::Server& s = *http;
    // The same maxBody that tooLarge compares Content-Length with.
    s.set_payload_max_length(config.bounds.maxBody);
    // An answer goes out as two writes, its head and its body. With Nagle's algorithm the body
    // waits for the client's ACK of the head, which a client delays by up to 40 ms on a kept-alive
    // connection: every answer would take 40 ms however fast it was made.
    s.set_tcp_nodelay(true);
    // The size is refused before the body is read: at "Expect: 100-continue" (the client then
    // sends no body at all), or else as soon as the headers are in, from Content-Length.
    const auto tooLarge = [this](const httplib::Request& req, httplib::Response& res) {
        const std::string length = req.get_header_value("Content-Length");
        // A missing Content-Length passes here, leaving the body to the payload bound. A length
        // that is not all digits, has more than 12 of them, or exceeds maxBody is refused; the
        // 12-digit cap keeps std::stoull from overflowing. With maxBody 1000, "1001" gets 413 and
        // "1000" passes.
        if (length.empty() ||
            (length.size() <= 12 && length.find_first_not_of("0123456789") == std::string::npos &&
             std::stoull(length) <= config.bounds.maxBody)) {
            return false;
        }
        refuse(res, {413, "too-large",
                     "A replay may be at most " + std::to_string(config.bounds.maxBody) + " bytes."});
        res.set_header("Connection", "close");
        return true;
    };
    s.set_expect_100_continue_handler([tooLarge](const httplib::Request& req, httplib::Response& res) {
        return tooLarge(req, res) ? 413 : 100;
    });
    s.set_pre_routing_handler([tooLarge](const httplib::Request& req, httplib::Response& res) {
        // Handled ends the request here so no route sees an oversize body; Unhandled lets routing
        // go on.
        return tooLarge(req, res) ? httplib::Server::HandlerResponse::Handled
                                  : httplib::Server::HandlerResponse::Unhandled;
    });
    s.set_exception_handler(
        [this](const httplib::Request&, httplib::Response& res, std::exception_ptr failure) {
            // An exception that is not a std::exception is logged as "unknown".
            std::string what = "unknown";
            try {
                std::rethrow_exception(failure);
            } catch (const std::exception& e) {
                what = e.what();
            } catch (...) {
            }
            std::fprintf(stderr, "helixir-server: %s\n", what.c_str());
            metrics.refusal("unavailable");
            // Any exception a handler throws, such as a StoreError, becomes a 503 counted as an
            // "unavailable" refusal, with Retry-After of 10 seconds.
            answer(res, 503,
                   {{"error", "unavailable"}, {"message", "The table cannot answer now; try again later."}});
            res.set_header("Retry-After", "10");
        });
    s.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        // A body a handler already wrote through answer() is kept; only statuses left without a
        // body get a JSON error here, and any status other than 413 and 404 is labelled
        // "malformed".
        if (res.body.empty()) {
            // A body too large for the payload bound (sent without its length), a bad request line.
            const bool large = res.status == 413;
            answer(res, res.status,
                   {{"error", large               ? "too-large"
                              : res.status == 404 ? "not-found"
                                                  : "malformed"},
                    {"message", large ? "The request is too large." : "No such thing here."}});
        }
    });
    // One line per request: method, path, status, size, time. No address, no query values of a
    // person (there are none: ids, tags, rules), no header.
    s.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
        // Every response status is counted, refusals and errors included.
        metrics.request(res.status);
        std::fprintf(stderr, "%s %s %d %zu\n", req.method.c_str(), req.path.c_str(), res.status,
                     res.body.size());
    });

    s.Get("/healthz", [this](const httplib::Request&, httplib::Response& res) {
        // Plain text, reflecting only whether the store answers ping().
        const bool ok = store.ping();
        res.status = ok ? 200 : 503;
        res.set_content(ok ? "ok\n" : "the database does not answer\n", "text/plain; charset=utf-8");
    });
    s.Get("/metrics", [this](const httplib::Request&, httplib::Response& res) {
        // -1 stands for a queue depth the store could not report; the metrics still render.
        std::int64_t depth = -1;
        try {
            depth = store.queueDepth();
        } catch (const StoreError&) {
        }
        res.set_content(metrics.render(depth), "text/plain; version=0.0.4; charset=utf-8");
    });
    if (!config.api) {
        return; // a worker-only process's own metrics
    }
    s.Post("/api/tickets",
           [this](const httplib::Request& req, httplib::Response& res) { postTicket(req, res); });
    s.Post("/api/submissions",
           [this](const httplib::Request& req, httplib::Response& res) { postSubmission(req, res); });
    // Ids in paths are exactly 64 lowercase hex digits; anything else matches no route and reaches
    // the error handler as 404.
    s.Get(R"(/api/submissions/([0-9a-f]{64}))",
          [this](const httplib::Request& req, httplib::Response& res) { getSubmission(req, res); });
    s.Get("/api/table", [this](const httplib::Request& req, httplib::Response& res) { getTable(req, res); });
    s.Get("/api/seasons",
          [this](const httplib::Request& req, httplib::Response& res) { getSeasons(req, res); });
    s.Get(R"(/api/replays/([0-9a-f]{64})\.hxr)",
          [this](const httplib::Request& req, httplib::Response& res) { getReplay(req, res); });
    s.Delete(R"(/api/entries/([0-9a-f]{64}))",
             [this](const httplib::Request& req, httplib::Response& res) { deleteEntry(req, res); });
    if (!config.pageDir.empty()) {
        // These extensions get the content types the browser build's files need when served from
        // pageDir.
        s.set_file_extension_and_mimetype_mapping("wasm", "application/wasm");
        s.set_file_extension_and_mimetype_mapping("mjs", "text/javascript");
        s.set_file_extension_and_mimetype_mapping("webmanifest", "application/manifest+json");
        s.set_file_extension_and_mimetype_mapping("data", "application/octet-stream");
        // The page learns from this header (its navigation's Server-Timing) that the server
        // that serves it keeps a world table; a page served by anything else asks for none.
        s.set_mount_point("/", config.pageDir, {{"Server-Timing", "helixir-world"}});
    }
}

void Service::postTicket(const httplib::Request& req, httplib::Response& res)
{
    // Tickets are limited by client address alone; a nonzero take() is the seconds to wait, sent
    // as Retry-After.
    if (const int wait = ticketLimiter.take(clientAddress(req), now())) {
        res.set_header("Retry-After", std::to_string(wait));
        return refuse(res, {429, "rate-limited", "Too many tickets from here; wait a little."});
    }
    const std::string ticket = randomHex(16);
    // The issue time is read after the limiter; it is the time the store keeps and later hands to
    // judgeLive.
    const std::int64_t issued = now();
    store.putTicket(ticket, issued);
    answer(res, 201, {{"ticket", ticket}, {"issued", issued}});
}

void Service::postSubmission(const httplib::Request& req, httplib::Response& res)
{
    // One arrival time serves the rate limits, the stored `received` and the live check, so all
    // three agree.
    const std::int64_t arrived = now();
    // The body is copied once; the checks, the hash, the live check and the stored replay all use
    // this copy.
    const std::vector<std::uint8_t> body(req.body.begin(), req.body.end());
    ReplayHeader header;
    // Every content check runs before the rate limits, so a request refused for its content spends
    // no token.
    if (auto refusal = checkReplayHeader(body, config.rules, config.bounds, header)) {
        return refuse(res, *refusal);
    }
    if (auto refusal = checkName(req.get_header_value("X-Helixir-Name"))) {
        return refuse(res, *refusal);
    }
    std::string keyHash;
    if (auto refusal = checkKey(req.get_header_value("Authorization"), keyHash)) {
        return refuse(res, *refusal);
    }
    const std::string tag = tagOfKeyHash(keyHash);
    const Refusal tagTaken{409, "tag-taken",
                           "This key's tag belongs to another player's key; make a new key."};
    // The tag is derived from the key hash, so a tag already owned by another key hash is refused
    // here; store.submit() can still report the same conflict, which gets the same refusal below.
    if (const auto owner = store.tagOwner(tag); owner && *owner != keyHash) {
        return refuse(res, tagTaken);
    }
    const std::string ticket = req.get_header_value("X-Helixir-Ticket");
    // An absent ticket is allowed; only a present but malformed one is refused.
    if (!ticket.empty() && !isTicket(ticket)) {
        return refuse(res, {400, "bad-ticket", "A ticket is 32 lowercase hex digits, as the table gave it."});
    }
    for (auto* limit : {&keyLimiter, &addressLimiter}) {
        // The key limiter is keyed by the key hash, the address limiter by the client address; the
        // first to refuse sets Retry-After.
        if (const int wait = limit->take(limit == &keyLimiter ? keyHash : clientAddress(req), arrived)) {
            res.set_header("Retry-After", std::to_string(wait));
            return refuse(res, {429, "rate-limited", "Too many submissions; wait a little."});
        }
    }

    Submission s;
    // The id is the SHA-256 of the whole body, so resending identical bytes yields the same id.
    s.id = sha256Hex(body.data(), body.size());
    s.rules = header.rules;
    s.character = header.character;
    s.score = header.score;
    s.frames = header.frames;
    s.name = req.get_header_value("X-Helixir-Name");
    s.keyHash = keyHash;
    s.tag = tag;
    s.received = arrived;
    // The ticket is taken with the entry, in its transaction: a submission that fails keeps its
    // ticket for the client's next try. A ticket unknown or used already only means the game is
    // not marked live: the replay is still taken.
    bool live = false;
    std::string liveNote;
    s.ticket = ticket;
    // The store calls this with the ticket's issue time, or with nullopt when the ticket is
    // unknown or spent; it returns the live flag and also fills `live` and `liveNote` for the
    // reply.
    s.judgeLive = [&](std::optional<UnixMillis> issued) {
        if (!issued) {
            live = false;
            liveNote = "Its ticket is unknown or was used already.";
            return false;
        }
        std::vector<SecondReading> seconds;
        // Only the bytes between the fixed-size header and the trailing checksum are read for
        // per-second readings.
        readSeconds(body.data() + ReplayFile::kHeaderSize,
                    body.size() - ReplayFile::kHeaderSize - ReplayFile::kChecksumSize, seconds);
        // checkLive judges from issue time, arrival time, frame count and those readings whether
        // the game fits a live run.
        const LiveVerdict verdict = checkLive(*issued, arrived, header.frames, seconds);
        live = verdict.live;
        liveNote = verdict.why;
        return live;
    };
    s.replay = body;
    const Store::SubmitResult result = store.submit(s);
    if (result == Store::SubmitResult::TagTaken) {
        return refuse(res, tagTaken);
    }
    if (result == Store::SubmitResult::New) {
        // Only a new submission wakes a worker.
        std::lock_guard<std::mutex> hold(wakeLock);
        wake.notify_one();
    }
    json reply = {{"id", s.id}, {"status", "/api/submissions/" + s.id}};
    // For any other result the reply holds only the id and its status path.
    if (result == Store::SubmitResult::New) {
        reply["live"] = live;
        if (!liveNote.empty()) {
            reply["note"] = liveNote;
        }
    }
    answer(res, 202, reply);
}

void Service::getSubmission(const httplib::Request& req, httplib::Response& res)
{
    // matches[1] is the 64-hex id captured by the route's pattern.
    const auto e = store.entry(req.matches[1]);
    if (!e) {
        return notFound(res, "No submission has this id.");
    }
    // state comes from stateName, so deleted and hidden override the verification state; the entry
    // itself is left out once deleted, and the moderator's reason is added when hidden.
    json j = {{"id", e->id}, {"state", stateName(*e)}, {"verdict", e->verdict}, {"live", e->live}};
    if (e->rank > 0) {
        j["rank"] = e->rank;
    }
    if (!e->deleted) {
        j["entry"] = entryJson(*e);
    }
    if (e->hidden) {
        j["reason"] = e->hiddenReason;
    }
    answer(res, 200, j);
}

void Service::getTable(const httplib::Request& req, httplib::Response& res)
{
    const Refusal bad{400, "malformed",
                      "The table is asked for with rules=<8 hex digits>&top=<1..100>[&live=1], "
                      "around=<id>&n=<0..50>, or tag=<4 characters>."};
    // tag is checked first, then around, so with both given the tag query wins; neither gives a
    // top list.
    if (req.has_param("tag")) {
        const std::string tag = req.get_param_value("tag");
        if (!isTag(tag)) {
            return refuse(res, bad);
        }
        return answer(res, 200, {{"tag", tag}, {"entries", entriesJson(store.byTag(tag))}});
    }
    if (req.has_param("around")) {
        const std::string id = req.get_param_value("around");
        int n = 0;
        // n defaults to 5 and may be 0..50.
        if (!isId(id) || !parseCount(req, "n", 5, 0, 50, n)) {
            return refuse(res, bad);
        }
        const auto entries = store.around(id, n);
        // An empty result means the id is not among the shown entries.
        if (entries.empty()) {
            return notFound(res, "No shown entry has this id.");
        }
        // The rules reported are those of the first entry returned.
        return answer(res, 200, {{"rules", hex8(entries.front().rules)}, {"entries", entriesJson(entries)}});
    }
    // Without rules= the current season is used; a present but malformed value is refused.
    std::uint32_t rules = config.rules;
    if (req.has_param("rules") && !parseRules(req.get_param_value("rules"), rules)) {
        return refuse(res, bad);
    }
    int top = 0;
    if (!parseCount(req, "top", 10, 1, 100, top)) {
        return refuse(res, bad);
    }
    // Only exactly "1" asks for live entries; an absent parameter reads as an empty string.
    const bool liveOnly = req.get_param_value("live") == "1";
    // A season the store does not list still answers with zero entries; a stored season with the
    // same rules replaces this default.
    json season = {{"rules", hex8(rules)}, {"entries", 0}, {"current", rules == config.rules}};
    for (const Season& s : store.seasons()) {
        if (s.rules == rules) {
            season = seasonJson(s, config.rules);
        }
    }
    answer(res, 200,
           {{"rules", hex8(rules)},
            {"season", season},
            {"entries", entriesJson(store.top(rules, top, liveOnly))}});
}

void Service::getSeasons(const httplib::Request&, httplib::Response& res)
{
    json list = json::array();
    bool currentListed = false;
    for (const Season& s : store.seasons()) {
        list.push_back(seasonJson(s, config.rules));
        currentListed = currentListed || s.rules == config.rules;
    }
    if (!currentListed) {
        // The current season before its first entry: shown, with nothing in it yet.
        list.insert(list.begin(), json{{"rules", hex8(config.rules)}, {"entries", 0}, {"current", true}});
    }
    answer(res, 200, {{"current", hex8(config.rules)}, {"seasons", list}});
}

void Service::getReplay(const httplib::Request& req, httplib::Response& res)
{
    // An unknown id yields no value and is answered with 404.
    const auto bytes = store.replay(req.matches[1]);
    if (!bytes) {
        return notFound(res, "No replay has this id.");
    }
    res.status = 200;
    res.set_content(std::string(bytes->begin(), bytes->end()), "application/octet-stream");
    // The filename comes from the route's capture, which holds only hex digits, so it needs no
    // escaping inside the quotes.
    res.set_header("Content-Disposition", "attachment; filename=\"" + std::string(req.matches[1]) + ".hxr\"");
}

void Service::deleteEntry(const httplib::Request& req, httplib::Response& res)
{
    std::string keyHash;
    // The key is checked before the store is asked, so a missing or bad Authorization is refused
    // without a lookup; the store then decides ownership by key hash.
    if (auto refusal = checkKey(req.get_header_value("Authorization"), keyHash)) {
        return refuse(res, *refusal);
    }
    switch (store.deleteEntry(req.matches[1], keyHash)) {
    // 204 sends no body.
    case Store::DeleteResult::Deleted: res.status = 204; return;
    case Store::DeleteResult::NotFound: return notFound(res, "No entry has this id.");
    case Store::DeleteResult::NotYours:
        return refuse(res, {403, "not-yours", "Only the key that sent an entry can delete it."});
    }
}

void Service::workerLoop(int)
{
    // A job is held for twice as long as the verifier may run, so a living worker never loses it.
    const std::int64_t lease = 2 * static_cast<std::int64_t>(config.limits.wallMillis);
    // Each worker owns its own Verifier built from the configured path and limits; with wallMillis
    // 30000 the lease above is 60000 ms.
    Verifier verifier(config.verifierPath, config.limits);
    while (!stopping) {
        std::optional<VerifyJob> job;
        try {
            // A store failure leaves job empty, so the worker sleeps as on an empty queue and
            // tries again.
            job = store.takeJob(now(), lease);
        } catch (const StoreError& e) {
            std::fprintf(stderr, "helixir-server: worker: %s\n", e.what());
        }
        if (!job) {
            std::unique_lock<std::mutex> hold(wakeLock);
            // Wakes on a new submission or stop(), and otherwise after 500 ms, so jobs queued by
            // another process or left by an expired lease are still found.
            wake.wait_for(hold, std::chrono::milliseconds(500));
            continue;
        }
        metrics.verifierRun();
        const VerifierOutcome outcome = verifier.run(job->replay);
        // A Failed outcome, or any kind not listed, records Verdict::Failed.
        Verdict verdict = Verdict::Failed;
        const char* name = "failed";
        switch (outcome.kind) {
        case VerifierOutcome::Proven: verdict = Verdict::Proven, name = "proven"; break;
        case VerifierOutcome::Refuted: verdict = Verdict::Refuted, name = "refuted"; break;
        case VerifierOutcome::Refused: verdict = Verdict::Refused, name = "refused"; break;
        case VerifierOutcome::Failed: break;
        }
        // The run is counted with its duration before the verdict is stored, so metrics include
        // verdicts that fail to record.
        metrics.verdict(name, outcome.seconds);
        try {
            store.recordVerdict(job->id, job->attempt, verdict, outcome.sentence, now());
        } catch (const StoreError& e) {
            // The lease runs out and the job is taken again.
            std::fprintf(stderr, "helixir-server: worker: %s\n", e.what());
        }
    }
}

void Service::housekeeping()
{
    // Tickets too old for any game the table takes are dropped now and then.
    while (!stopping) {
        try {
            // The cutoff is now minus latestMillis for a game of maxFrames frames, the longest
            // span the bounds allow.
            store.dropTicketsBefore(now() - LiveBounds::latestMillis(config.bounds.maxFrames));
        } catch (const StoreError& e) {
            std::fprintf(stderr, "helixir-server: %s\n", e.what());
        }
        std::unique_lock<std::mutex> hold(wakeLock);
        // The predicate lets stop() end the wait at once rather than after up to 60 s.
        wake.wait_for(hold, std::chrono::seconds(60), [this] { return stopping.load(); });
    }
}
