#include "PgStore.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <pqxx/pqxx>
#include <thread>
#include <utility>

namespace
{

using Clock = std::chrono::steady_clock;

// The schema, one step per version: step N brings a database at version N-1 to version N. A step
// is never changed once released; a change is a new step.
const char* const kSchemaSteps[] = {
    // Version 1.
    R"sql(
CREATE TABLE tags (
    tag text PRIMARY KEY,
    key_hash text NOT NULL
);
CREATE TABLE entries (
    id text PRIMARY KEY,
    replay bytea,
    rules bigint NOT NULL,
    character integer NOT NULL,
    score bigint NOT NULL,
    frames bigint NOT NULL,
    name text NOT NULL,
    key_hash text NOT NULL,
    tag text NOT NULL,
    live boolean NOT NULL,
    received bigint NOT NULL,
    state text NOT NULL DEFAULT 'pending'
        CHECK (state IN ('pending', 'proven', 'refuted', 'refused', 'set-aside')),
    verdict text NOT NULL DEFAULT '',
    hidden boolean NOT NULL DEFAULT false,
    hidden_reason text NOT NULL DEFAULT '',
    deleted boolean NOT NULL DEFAULT false
);
CREATE INDEX entries_shown ON entries (rules, score DESC, received, id)
    WHERE state = 'proven' AND NOT hidden AND NOT deleted;
CREATE INDEX entries_shown_live ON entries (rules, score DESC, received, id)
    WHERE state = 'proven' AND NOT hidden AND NOT deleted AND live;
CREATE INDEX entries_tag ON entries (tag);
CREATE INDEX entries_rules ON entries (rules, received);
CREATE TABLE jobs (
    id text PRIMARY KEY REFERENCES entries (id),
    queued bigint NOT NULL,
    attempts integer NOT NULL DEFAULT 0,
    leased_until bigint
);
CREATE INDEX jobs_order ON jobs (queued, id);
CREATE TABLE tickets (
    ticket text PRIMARY KEY,
    issued bigint NOT NULL
);
CREATE INDEX tickets_issued ON tickets (issued);
CREATE TABLE audit_log (
    seq bigserial PRIMARY KEY,
    id text NOT NULL,
    action text NOT NULL,
    reason text NOT NULL,
    by_user text NOT NULL,
    at bigint NOT NULL
);
CREATE INDEX audit_log_id ON audit_log (id, seq);
)sql",
    // Version 2: the shown entries counted as they change, by season and by score, so that a
    // season's size and an entry's rank are read without counting the table.
    R"sql(
CREATE TABLE seasons (
    rules bigint PRIMARY KEY,
    shown bigint NOT NULL DEFAULT 0
);
CREATE TABLE shown_scores (
    rules bigint NOT NULL,
    score bigint NOT NULL,
    shown bigint NOT NULL,
    PRIMARY KEY (rules, score)
);
INSERT INTO seasons (rules, shown)
    SELECT rules, count(*) FILTER (WHERE state = 'proven' AND NOT hidden AND NOT deleted)
    FROM entries GROUP BY rules;
INSERT INTO shown_scores (rules, score, shown)
    SELECT rules, score, count(*) FROM entries
    WHERE state = 'proven' AND NOT hidden AND NOT deleted GROUP BY rules, score;
CREATE FUNCTION entries_count_shown() RETURNS trigger LANGUAGE plpgsql AS $$
DECLARE
    was boolean := TG_OP <> 'INSERT' AND OLD.state = 'proven' AND NOT OLD.hidden AND NOT OLD.deleted;
    now_shown boolean := TG_OP <> 'DELETE' AND NEW.state = 'proven' AND NOT NEW.hidden AND NOT NEW.deleted;
BEGIN
    IF TG_OP = 'INSERT' THEN
        INSERT INTO seasons (rules) VALUES (NEW.rules) ON CONFLICT (rules) DO NOTHING;
    END IF;
    IF now_shown AND NOT was THEN
        UPDATE seasons SET shown = shown + 1 WHERE rules = NEW.rules;
        INSERT INTO shown_scores (rules, score, shown) VALUES (NEW.rules, NEW.score, 1)
            ON CONFLICT (rules, score) DO UPDATE SET shown = shown_scores.shown + 1;
    ELSIF was AND NOT now_shown THEN
        UPDATE seasons SET shown = shown - 1 WHERE rules = OLD.rules;
        UPDATE shown_scores SET shown = shown - 1 WHERE rules = OLD.rules AND score = OLD.score;
    END IF;
    RETURN NULL;
END
$$;
CREATE TRIGGER entries_count_shown AFTER INSERT OR DELETE OR UPDATE OF state, hidden, deleted ON entries
    FOR EACH ROW EXECUTE FUNCTION entries_count_shown();
)sql",
    // Version 3: the shown entries also counted by band of 1024 scores, so that a rank sums at
    // most the bands above and the scores of its own band, however many scores a season holds.
    R"sql(
CREATE TABLE shown_bands (
    rules bigint NOT NULL,
    band bigint NOT NULL,
    shown bigint NOT NULL,
    PRIMARY KEY (rules, band)
);
INSERT INTO shown_bands (rules, band, shown)
    SELECT rules, score / 1024, sum(shown) FROM shown_scores GROUP BY rules, score / 1024;
CREATE OR REPLACE FUNCTION entries_count_shown() RETURNS trigger LANGUAGE plpgsql AS $$
DECLARE
    was boolean := TG_OP <> 'INSERT' AND OLD.state = 'proven' AND NOT OLD.hidden AND NOT OLD.deleted;
    now_shown boolean := TG_OP <> 'DELETE' AND NEW.state = 'proven' AND NOT NEW.hidden AND NOT NEW.deleted;
BEGIN
    IF TG_OP = 'INSERT' THEN
        INSERT INTO seasons (rules) VALUES (NEW.rules) ON CONFLICT (rules) DO NOTHING;
    END IF;
    IF now_shown AND NOT was THEN
        UPDATE seasons SET shown = shown + 1 WHERE rules = NEW.rules;
        INSERT INTO shown_scores (rules, score, shown) VALUES (NEW.rules, NEW.score, 1)
            ON CONFLICT (rules, score) DO UPDATE SET shown = shown_scores.shown + 1;
        INSERT INTO shown_bands (rules, band, shown) VALUES (NEW.rules, NEW.score / 1024, 1)
            ON CONFLICT (rules, band) DO UPDATE SET shown = shown_bands.shown + 1;
    ELSIF was AND NOT now_shown THEN
        UPDATE seasons SET shown = shown - 1 WHERE rules = OLD.rules;
        UPDATE shown_scores SET shown = shown - 1 WHERE rules = OLD.rules AND score = OLD.score;
        UPDATE shown_bands SET shown = shown - 1 WHERE rules = OLD.rules AND band = OLD.score / 1024;
    END IF;
    RETURN NULL;
END
$$;
)sql",
};
constexpr int kStepCount = static_cast<int>(sizeof kSchemaSteps / sizeof kSchemaSteps[0]);
static_assert(kStepCount == Store::kSchemaVersion, "one schema step per version");

// The advisory lock that makes migrations from several processes at once take turns.
constexpr std::int64_t kMigrationLock = 0x48656c6978697231; // "Helixir1"

// What makes an entry shown, in SQL over a table aliased e.
const std::string kShown = "e.state = 'proven' AND NOT e.hidden AND NOT e.deleted";

// The columns of a TableEntry, in the order readEntry takes them, over a table aliased e; the
// rank follows them.
const std::string kEntryColumns = "e.id, e.name, e.tag, e.character, e.score, e.frames, e.rules, e.received, "
                                  "e.live, e.state, e.hidden, e.deleted, e.verdict, e.hidden_reason";

// The rank of entry e among the shown entries of its season, 0 when it is not shown: the shown
// entries of higher scores, counted as they change (by band of 1024 scores above e's band, by score
// within it), and those of the same score ahead of it, from the entries_shown index.
const std::string kRankOfE =
    "CASE WHEN " + kShown +
    " THEN 1 + (SELECT coalesce(sum(c.shown), 0)::bigint FROM shown_bands c WHERE c.rules = e.rules"
    " AND c.band > e.score / 1024) + (SELECT coalesce(sum(c.shown), 0)::bigint FROM shown_scores c"
    " WHERE c.rules = e.rules AND c.score > e.score AND c.score < (e.score / 1024 + 1) * 1024)"
    " + (SELECT count(*) FROM entries b WHERE b.rules = e.rules"
    " AND b.state = 'proven' AND NOT b.hidden AND NOT b.deleted AND b.score = e.score"
    " AND (b.received, b.id) < (e.received, e.id)) ELSE 0 END";

const char* stateName(EntryState state)
{
    switch (state) {
    case EntryState::Pending: return "pending";
    case EntryState::Proven: return "proven";
    case EntryState::Refuted: return "refuted";
    case EntryState::Refused: return "refused";
    case EntryState::SetAside: return "set-aside";
    }
    return "pending";
}

EntryState stateFromName(const std::string& name)
{
    for (EntryState s : {EntryState::Pending, EntryState::Proven, EntryState::Refuted, EntryState::Refused,
                         EntryState::SetAside}) {
        if (name == stateName(s))
            return s;
    }
    throw StoreError("the database holds an entry in an unknown state: " + name);
}

// Bytes travel as bytea's hex text ("\x0a1b..."), which every libpqxx version passes and reads
// as plain text.
std::string toByteaHex(const std::vector<std::uint8_t>& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text = "\\x";
    text.reserve(2 + bytes.size() * 2);
    for (std::uint8_t b : bytes) {
        text.push_back(digits[b >> 4]);
        text.push_back(digits[b & 15]);
    }
    return text;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    throw StoreError("the database gave bytes that are not hex");
}

// Reads what encode(column, 'hex') gives.
std::vector<std::uint8_t> fromHex(const pqxx::field& field)
{
    const std::string text = field.as<std::string>();
    if (text.size() % 2 != 0)
        throw StoreError("the database gave bytes that are not hex");
    std::vector<std::uint8_t> bytes(text.size() / 2);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(hexDigit(text[2 * i]) * 16 + hexDigit(text[2 * i + 1]));
    return bytes;
}

TableEntry readEntry(const pqxx::row& row)
{
    TableEntry e;
    e.id = row[0].as<std::string>();
    e.name = row[1].as<std::string>();
    e.tag = row[2].as<std::string>();
    e.character = row[3].as<int>();
    e.score = static_cast<std::uint32_t>(row[4].as<std::int64_t>());
    e.frames = static_cast<std::uint32_t>(row[5].as<std::int64_t>());
    e.rules = static_cast<std::uint32_t>(row[6].as<std::int64_t>());
    e.received = row[7].as<std::int64_t>();
    e.live = row[8].as<bool>();
    e.state = stateFromName(row[9].as<std::string>());
    e.hidden = row[10].as<bool>();
    e.deleted = row[11].as<bool>();
    e.verdict = row[12].as<std::string>();
    e.hiddenReason = row[13].as<std::string>();
    e.rank = row[14].as<std::int64_t>();
    return e;
}

std::vector<TableEntry> readEntries(const pqxx::result& result)
{
    std::vector<TableEntry> entries;
    entries.reserve(result.size());
    for (const auto& row : result)
        entries.push_back(readEntry(row));
    return entries;
}

std::string withConnectTimeout(const std::string& url, int seconds)
{
    if (url.find("connect_timeout=") != std::string::npos)
        return url;
    return url + (url.find('?') == std::string::npos ? "?" : "&") +
           "connect_timeout=" + std::to_string(seconds);
}

} // namespace

// The connections, opened on demand up to a bound, each used by one call at a time.
class PgStore::Pool
{
  public:
    Pool(std::string url, Options options) : url_(std::move(url)), options_(options) {}

    // A connection for one call; waits for one to come back when all are in use, until
    // `deadline`. Throws what connecting throws.
    std::unique_ptr<pqxx::connection> take(Clock::time_point deadline)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        while (idle_.empty() && open_ >= static_cast<std::size_t>(options_.poolSize)) {
            if (changed_.wait_until(lock, deadline) == std::cv_status::timeout && idle_.empty() &&
                open_ >= static_cast<std::size_t>(options_.poolSize))
                throw StoreError("every database connection stayed busy");
        }
        if (!idle_.empty()) {
            auto connection = std::move(idle_.back());
            idle_.pop_back();
            return connection;
        }
        ++open_;
        lock.unlock();
        try {
            ++opened_;
            return std::make_unique<pqxx::connection>(url_);
        } catch (...) {
            forget();
            throw;
        }
    }

    void giveBack(std::unique_ptr<pqxx::connection> connection)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        idle_.push_back(std::move(connection));
        changed_.notify_one();
    }

    // A connection taken and closed (broken, or dropped on purpose).
    void forget()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        --open_;
        changed_.notify_one();
    }

    std::int64_t opened() const { return opened_; }

    const Options& options() const { return options_; }

  private:
    const std::string url_;
    const Options options_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::unique_ptr<pqxx::connection>> idle_;
    std::size_t open_ = 0;
    std::atomic<std::int64_t> opened_{0};
};

namespace
{

enum class Access { Read, Write };

// A transaction as the calls see it: statements run on `db`; a call that decides to change
// nothing after all clears `keep`, and the transaction is rolled back instead of committed.
struct Tx {
    pqxx::work& db;
    bool keep = true;
};

// One parameterised statement: exec with a parameter list from libpqxx 7.10 on (which
// deprecates exec_params), exec_params before it (6.4 has no other).
template <typename... Args> pqxx::result run(Tx& tx, const std::string& sql, Args&&... args)
{
#if PQXX_VERSION_MAJOR > 7 || (PQXX_VERSION_MAJOR == 7 && PQXX_VERSION_MINOR >= 10)
    return tx.db.exec(sql, pqxx::params{std::forward<Args>(args)...});
#else
    return tx.db.exec_params(sql, std::forward<Args>(args)...);
#endif
}

// A statement without parameters.
pqxx::result run(Tx& tx, const std::string& sql)
{
    return tx.db.exec(sql);
}

// A connection borrowed for one attempt; it goes back to the pool unless it broke.
class Borrowed
{
  public:
    Borrowed(PgStore::Pool& pool, Clock::time_point deadline) : pool_(pool), connection_(pool.take(deadline))
    {
    }
    ~Borrowed()
    {
        if (broken_ || !connection_->is_open()) {
            connection_.reset();
            pool_.forget();
        } else {
            pool_.giveBack(std::move(connection_));
        }
    }
    Borrowed(const Borrowed&) = delete;
    Borrowed& operator=(const Borrowed&) = delete;

    pqxx::connection& operator*() { return *connection_; }
    bool isOpen() const { return connection_->is_open(); }
    void markBroken() { broken_ = true; }

  private:
    PgStore::Pool& pool_;
    std::unique_ptr<pqxx::connection> connection_;
    bool broken_ = false;
};

// Whether a failure is one of the database's going away (the connection broke, the server is
// shutting down or starting up) or a race the transaction lost, after which the same call may run
// again on a new connection; anything else is a fault that another try would repeat.
bool isTransient(const std::exception& e, bool connectionOpen)
{
    if (dynamic_cast<const pqxx::broken_connection*>(&e) || dynamic_cast<const pqxx::in_doubt_error*>(&e))
        return true;
    if (const auto* sql = dynamic_cast<const pqxx::sql_error*>(&e)) {
        const std::string state = sql->sqlstate();
        if (state.rfind("08", 0) == 0 || state == "57P01" || state == "57P02" || state == "57P03" ||
            state == "40001" || state == "40P01")
            return true;
    }
    return dynamic_cast<const pqxx::failure*>(&e) && !connectionOpen;
}

// What became of a transaction whose commit was sent but not answered, asked on a new
// connection: "committed", "aborted", or "" when it cannot be told before the deadline.
std::string outcomeOf(PgStore::Pool& pool, const std::string& xid, Clock::time_point deadline)
{
    for (;;) {
        bool open = true;
        try {
            Borrowed connection(pool, deadline);
            try {
                pqxx::work work(*connection);
                Tx tx{work};
                const pqxx::result r = run(tx, "SELECT txid_status($1::bigint)", xid);
                const std::string status = r[0][0].is_null() ? "" : r[0][0].as<std::string>();
                if (status == "committed" || status == "aborted")
                    return status;
                // Otherwise the server is still finishing that commit: ask again.
            } catch (const std::exception&) {
                open = connection.isOpen();
                connection.markBroken();
                throw;
            }
        } catch (const StoreError&) {
            return "";
        } catch (const std::exception& e) {
            if (!isTransient(e, open))
                return "";
        }
        if (Clock::now() >= deadline)
            return "";
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// Runs `body` in a transaction and commits it (or rolls it back when the body cleared `keep`),
// again on a new connection while the database is away, until the store's retry time is used
// up; then throws StoreError. A write notes its transaction id first, so that a commit whose
// answer was lost can be looked up: the call then returns what it did if the commit happened,
// runs again if it did not, and throws if that cannot be told.
template <typename Body>
auto transact(PgStore::Pool& pool, Access access, Body&& body) -> decltype(body(std::declval<Tx&>()))
{
    using Result = decltype(body(std::declval<Tx&>()));
    const auto deadline = Clock::now() + std::chrono::milliseconds(pool.options().retryMillis);
    auto pause = std::chrono::milliseconds(20);
    for (;;) {
        std::optional<Result> result;
        std::string xid;
        bool committing = false;
        bool open = true;
        std::string failure;
        try {
            Borrowed connection(pool, deadline);
            try {
                pqxx::work work(*connection);
                Tx tx{work};
                if (access == Access::Write)
                    xid = run(tx, "SELECT txid_current()")[0][0].as<std::string>();
                result.emplace(body(tx));
                committing = true;
                if (tx.keep)
                    work.commit();
                else
                    work.abort();
                return std::move(*result);
            } catch (const std::exception&) {
                open = connection.isOpen();
                connection.markBroken();
                throw;
            }
        } catch (const StoreError&) {
            throw;
        } catch (const std::exception& e) {
            if (!isTransient(e, open))
                throw StoreError(std::string("database error: ") + e.what());
            failure = e.what();
        }
        if (committing) {
            // What the body did stands if its commit went through (a read has nothing to lose).
            if (access == Access::Read)
                return std::move(*result);
            const std::string outcome = outcomeOf(pool, xid, deadline);
            if (outcome == "committed")
                return std::move(*result);
            if (outcome != "aborted")
                throw StoreError(
                    "the database went away during a commit, which may or may not have happened: " + failure);
        }
        if (Clock::now() + pause >= deadline)
            throw StoreError("the database cannot be reached: " + failure);
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(500));
    }
}

const char* const kSetAsideSentence = "Set aside: the verifier did not come back, twice.";

} // namespace

PgStore::PgStore(const std::string& url) : PgStore(url, Options{}) {}

PgStore::PgStore(const std::string& url, Options options)
    : pool_(std::make_unique<Pool>(withConnectTimeout(url, options.connectTimeoutSeconds), options))
{
}

PgStore::~PgStore() = default;

std::int64_t PgStore::connectionsOpened() const
{
    return pool_->opened();
}

int PgStore::migrate()
{
    return transact(*pool_, Access::Write, [](Tx& tx) {
        // Every process that starts runs this; the lock makes them take turns, so the tables are
        // made once and a second process finds them made.
        run(tx, "SELECT pg_advisory_xact_lock($1::bigint)", kMigrationLock);
        // Made by the first start (asked first, so that no later start draws a notice).
        if (!run(tx, "SELECT to_regclass('schema_version') IS NOT NULL")[0][0].as<bool>())
            run(tx, "CREATE TABLE schema_version (version integer NOT NULL)");
        const pqxx::result r = run(tx, "SELECT version FROM schema_version");
        const int found = r.empty() ? 0 : r[0][0].as<int>();
        if (found > kSchemaVersion)
            throw StoreError("the database's schema is version " + std::to_string(found) +
                             ", newer than this server's " + std::to_string(kSchemaVersion));
        for (int version = found + 1; version <= kSchemaVersion; ++version)
            run(tx, kSchemaSteps[version - 1]);
        if (r.empty())
            run(tx, "INSERT INTO schema_version (version) VALUES ($1::integer)", kSchemaVersion);
        else if (found != kSchemaVersion)
            run(tx, "UPDATE schema_version SET version = $1::integer", kSchemaVersion);
        return found;
    });
}

int PgStore::schemaVersion()
{
    return transact(*pool_, Access::Read, [](Tx& tx) {
        if (run(tx, "SELECT to_regclass('schema_version') IS NOT NULL")[0][0].as<bool>() == false)
            return 0;
        const pqxx::result r = run(tx, "SELECT version FROM schema_version");
        return r.empty() ? 0 : r[0][0].as<int>();
    });
}

bool PgStore::ping() noexcept
{
    try {
        const auto deadline = Clock::now() + std::chrono::milliseconds(pool_->options().retryMillis);
        Borrowed connection(*pool_, deadline);
        try {
            pqxx::nontransaction tx(*connection);
            tx.exec("SELECT 1");
            return true;
        } catch (...) {
            connection.markBroken();
            return false;
        }
    } catch (...) {
        return false;
    }
}

Store::SubmitResult PgStore::submit(const Submission& s)
{
    const std::string replayHex = toByteaHex(s.replay);
    return transact(*pool_, Access::Write, [&](Tx& tx) {
        if (!run(tx, "SELECT 1 FROM entries WHERE id = $1", s.id).empty())
            return SubmitResult::Existing;
        // The tag goes to the first key that asks for it; a second key finds it taken.
        run(tx, "INSERT INTO tags (tag, key_hash) VALUES ($1, $2) ON CONFLICT (tag) DO NOTHING", s.tag,
            s.keyHash);
        const pqxx::result owner = run(tx, "SELECT key_hash FROM tags WHERE tag = $1", s.tag);
        if (owner.empty() || owner[0][0].as<std::string>() != s.keyHash) {
            tx.keep = false;
            return SubmitResult::TagTaken;
        }
        bool live = s.live;
        if (!s.ticket.empty() && s.judgeLive) {
            const pqxx::result ticket =
                run(tx, "DELETE FROM tickets WHERE ticket = $1 RETURNING issued", s.ticket);
            live = s.judgeLive(ticket.empty() ? std::nullopt
                                              : std::optional<UnixMillis>(ticket[0][0].as<std::int64_t>()));
        }
        // Another process may have stored the same bytes since the first look: it keeps them (and
        // the ticket stays, as this transaction is rolled back).
        const pqxx::result stored = run(
            tx,
            "INSERT INTO entries (id, replay, rules, character, score, frames, name, key_hash, tag, live, "
            "received) VALUES ($1, $2::bytea, $3::bigint, $4::integer, $5::bigint, $6::bigint, $7, $8, $9, "
            "$10::boolean, $11::bigint) ON CONFLICT (id) DO NOTHING RETURNING id",
            s.id, replayHex, static_cast<std::int64_t>(s.rules), s.character,
            static_cast<std::int64_t>(s.score), static_cast<std::int64_t>(s.frames), s.name, s.keyHash, s.tag,
            live, s.received);
        if (stored.empty()) {
            tx.keep = false;
            return SubmitResult::Existing;
        }
        run(tx, "INSERT INTO jobs (id, queued) VALUES ($1, $2::bigint)", s.id, s.received);
        return SubmitResult::New;
    });
}

std::optional<std::string> PgStore::tagOwner(const std::string& tag)
{
    return transact(*pool_, Access::Read, [&](Tx& tx) -> std::optional<std::string> {
        const pqxx::result r = run(tx, "SELECT key_hash FROM tags WHERE tag = $1", tag);
        if (r.empty())
            return std::nullopt;
        return r[0][0].as<std::string>();
    });
}

void PgStore::putTicket(const std::string& ticket, UnixMillis issued)
{
    transact(*pool_, Access::Write, [&](Tx& tx) {
        run(tx,
            "INSERT INTO tickets (ticket, issued) VALUES ($1, $2::bigint) ON CONFLICT (ticket) DO NOTHING",
            ticket, issued);
        return true;
    });
}

std::int64_t PgStore::dropTicketsBefore(UnixMillis before)
{
    return transact(*pool_, Access::Write, [&](Tx& tx) {
        return static_cast<std::int64_t>(
            run(tx, "DELETE FROM tickets WHERE issued < $1::bigint", before).affected_rows());
    });
}

std::optional<VerifyJob> PgStore::takeJob(UnixMillis now, UnixMillis leaseMillis)
{
    return transact(*pool_, Access::Write, [&](Tx& tx) -> std::optional<VerifyJob> {
        for (;;) {
            // The oldest job nobody holds. A job another worker is taking right now is locked and
            // skipped, not waited for; one taken since this statement began is seen with its new
            // lease and left alone.
            const pqxx::result r =
                run(tx,
                    "SELECT id, attempts FROM jobs WHERE leased_until IS NULL OR leased_until < "
                    "$1::bigint ORDER BY queued, id LIMIT 1 FOR UPDATE SKIP LOCKED",
                    now);
            if (r.empty())
                return std::nullopt;
            const std::string id = r[0][0].as<std::string>();
            const int attempts = r[0][1].as<int>();
            if (attempts >= kMaxAttempts) {
                // Its last worker died too: it is not tried a third time.
                run(tx, "UPDATE entries SET state = 'set-aside', verdict = $2 WHERE id = $1", id,
                    std::string(kSetAsideSentence));
                run(tx, "DELETE FROM jobs WHERE id = $1", id);
                continue;
            }
            run(tx, "UPDATE jobs SET attempts = attempts + 1, leased_until = $2::bigint WHERE id = $1", id,
                now + leaseMillis);
            const pqxx::result replay =
                run(tx, "SELECT encode(replay, 'hex') FROM entries WHERE id = $1", id);
            VerifyJob job;
            job.id = id;
            job.replay = fromHex(replay[0][0]);
            job.attempt = attempts + 1;
            return job;
        }
    });
}

bool PgStore::recordVerdict(const std::string& id, int attempt, Verdict verdict, const std::string& sentence,
                            UnixMillis)
{
    return transact(*pool_, Access::Write, [&](Tx& tx) {
        const pqxx::result r = run(tx, "SELECT attempts FROM jobs WHERE id = $1 FOR UPDATE", id);
        if (r.empty() || r[0][0].as<int>() != attempt)
            return false;
        const char* state = nullptr;
        switch (verdict) {
        case Verdict::Proven: state = "proven"; break;
        case Verdict::Refuted: state = "refuted"; break;
        case Verdict::Refused: state = "refused"; break;
        case Verdict::Failed:
            if (attempt < kMaxAttempts) {
                run(tx, "UPDATE jobs SET leased_until = NULL WHERE id = $1", id);
                return true;
            }
            state = "set-aside";
            break;
        }
        run(tx, "UPDATE entries SET state = $2, verdict = $3 WHERE id = $1", id, std::string(state),
            sentence);
        run(tx, "DELETE FROM jobs WHERE id = $1", id);
        return true;
    });
}

std::int64_t PgStore::queueDepth()
{
    return transact(*pool_, Access::Read,
                    [](Tx& tx) { return run(tx, "SELECT count(*) FROM jobs")[0][0].as<std::int64_t>(); });
}

std::vector<TableEntry> PgStore::top(std::uint32_t rules, int count, bool liveOnly)
{
    if (count <= 0)
        return {};
    // The shown entries of a season in their order, read from the index that holds them so.
    const std::string sql = "SELECT " + kEntryColumns +
                            ", row_number() OVER (ORDER BY e.score DESC, e.received, e.id) FROM entries e"
                            " WHERE e.rules = $1::bigint AND " +
                            kShown + (liveOnly ? " AND e.live" : "") +
                            " ORDER BY e.score DESC, e.received, e.id LIMIT $2::integer";
    return transact(*pool_, Access::Read, [&](Tx& tx) {
        return readEntries(run(tx, sql, static_cast<std::int64_t>(rules), count));
    });
}

namespace
{
// The shown entries of the season of the row `me` (a CTE) within one range of the entries_shown
// index, nearest first: at most $2 of them. me's values are read as single values, not joined:
// the index scan then keeps its order and stops after $2 rows (a scan joined to me is sorted
// whole first).
std::string nearest(const std::string& condition, const std::string& order)
{
    return "(SELECT e.id, e.score, e.received FROM entries e WHERE e.rules = (SELECT rules FROM me) AND " +
           kShown + " AND " + condition + " ORDER BY " + order + " LIMIT $2::integer)";
}
// The entries of me's score on one side of it (`side` is < or >).
std::string sameScore(const char* side)
{
    return std::string("e.score = (SELECT score FROM me) AND (e.received, e.id) ") + side +
           " ((SELECT received FROM me), (SELECT id FROM me))";
}
} // namespace

std::vector<TableEntry> PgStore::around(const std::string& id, int count)
{
    count = std::max(count, 0);
    // One statement, so that the entry's place and its neighbours come from one snapshot: the
    // entry (when shown), and the `count` shown entries of its season ranked just above and just
    // below it. Each side is two ranges of the entries_shown index, read from the entry outwards
    // (the same score on its side of the entry, then the scores beyond), so that only about
    // `count` index rows are read on each side wherever the entry stands.
    static const std::string upward = "a.score, a.received DESC, a.id DESC";
    static const std::string downward = "a.score DESC, a.received, a.id";
    static const std::string sql =
        "WITH me AS (SELECT e.id, e.rules, e.score, e.received, " + kRankOfE +
        " AS rank"
        "  FROM entries e WHERE e.id = $1 AND " +
        kShown +
        "),"
        " above AS (SELECT a.id, row_number() OVER (ORDER BY " +
        upward + ") AS n FROM (" + nearest(sameScore("<"), "e.received DESC, e.id DESC") + " UNION ALL " +
        nearest("e.score > (SELECT score FROM me)", "e.score, e.received DESC, e.id DESC") + ") a ORDER BY " +
        upward +
        " LIMIT $2::integer),"
        " below AS (SELECT a.id, row_number() OVER (ORDER BY " +
        downward + ") AS n FROM (" + nearest(sameScore(">"), "e.received, e.id") + " UNION ALL " +
        nearest("e.score < (SELECT score FROM me)", "e.score DESC, e.received, e.id") + ") a ORDER BY " +
        downward +
        " LIMIT $2::integer),"
        " ranked AS (SELECT id, rank FROM me"
        "  UNION ALL SELECT above.id, me.rank - above.n FROM above, me"
        "  UNION ALL SELECT below.id, me.rank + below.n FROM below, me)"
        " SELECT " +
        kEntryColumns +
        ", ranked.rank FROM ranked JOIN entries e ON e.id = ranked.id"
        " ORDER BY ranked.rank";
    return transact(*pool_, Access::Read, [&](Tx& tx) { return readEntries(run(tx, sql, id, count)); });
}

std::vector<TableEntry> PgStore::byTag(const std::string& tag)
{
    // Seasons come newest first, by the first submission each one received.
    static const std::string sql =
        "SELECT " + kEntryColumns + ", " + kRankOfE +
        " AS rank FROM entries e"
        " CROSS JOIN LATERAL (SELECT f.received AS first FROM entries f WHERE f.rules = e.rules"
        " ORDER BY f.received LIMIT 1) s"
        " WHERE e.tag = $1 AND " +
        kShown + " ORDER BY s.first DESC, e.rules, e.score DESC, e.received, e.id";
    return transact(*pool_, Access::Read, [&](Tx& tx) { return readEntries(run(tx, sql, tag)); });
}

std::optional<TableEntry> PgStore::entry(const std::string& id)
{
    static const std::string sql =
        "SELECT " + kEntryColumns + ", " + kRankOfE + " AS rank FROM entries e WHERE e.id = $1";
    return transact(*pool_, Access::Read, [&](Tx& tx) -> std::optional<TableEntry> {
        const pqxx::result r = run(tx, sql, id);
        if (r.empty())
            return std::nullopt;
        return readEntry(r[0]);
    });
}

std::vector<Season> PgStore::seasons()
{
    static const std::string sql =
        // Each season's first and last arrival from the entries_rules index, its size as counted.
        // (ORDER BY ... LIMIT 1 rather than min and max, which PostgreSQL answers by scanning the
        // whole season when the season comes from the outer query.)
        "SELECT s.rules, f.first, f.last, s.shown FROM seasons s CROSS JOIN LATERAL (SELECT"
        " (SELECT e.received FROM entries e WHERE e.rules = s.rules ORDER BY e.received LIMIT 1) AS first,"
        " (SELECT e.received FROM entries e WHERE e.rules = s.rules ORDER BY e.received DESC LIMIT 1) AS "
        "last) f"
        " ORDER BY f.first DESC, s.rules";
    return transact(*pool_, Access::Read, [](Tx& tx) {
        const pqxx::result r = run(tx, sql);
        std::vector<Season> seasons;
        for (const auto& row : r) {
            Season s;
            s.rules = static_cast<std::uint32_t>(row[0].as<std::int64_t>());
            s.first = row[1].as<std::int64_t>();
            s.last = row[2].as<std::int64_t>();
            s.entries = row[3].as<std::int64_t>();
            seasons.push_back(s);
        }
        return seasons;
    });
}

std::optional<std::vector<std::uint8_t>> PgStore::replay(const std::string& id)
{
    return transact(*pool_, Access::Read, [&](Tx& tx) -> std::optional<std::vector<std::uint8_t>> {
        const pqxx::result r = run(
            tx,
            "SELECT encode(replay, 'hex') FROM entries WHERE id = $1 AND NOT deleted AND replay IS NOT NULL",
            id);
        if (r.empty())
            return std::nullopt;
        return fromHex(r[0][0]);
    });
}

Store::DeleteResult PgStore::deleteEntry(const std::string& id, const std::string& keyHash)
{
    return transact(*pool_, Access::Write, [&](Tx& tx) {
        const pqxx::result r =
            run(tx, "SELECT key_hash FROM entries WHERE id = $1 AND NOT deleted FOR UPDATE", id);
        if (r.empty())
            return DeleteResult::NotFound;
        if (r[0][0].as<std::string>() != keyHash)
            return DeleteResult::NotYours;
        run(tx, "DELETE FROM jobs WHERE id = $1", id);
        run(tx, "UPDATE entries SET deleted = true, replay = NULL WHERE id = $1", id);
        return DeleteResult::Deleted;
    });
}

bool PgStore::setHidden(const std::string& id, bool hidden, const std::string& reason, const std::string& by,
                        UnixMillis at)
{
    return transact(*pool_, Access::Write, [&](Tx& tx) {
        const pqxx::result r =
            run(tx, "UPDATE entries SET hidden = $2::boolean, hidden_reason = $3 WHERE id = $1", id, hidden,
                hidden ? reason : std::string());
        if (r.affected_rows() == 0)
            return false;
        run(tx, "INSERT INTO audit_log (id, action, reason, by_user, at) VALUES ($1, $2, $3, $4, $5::bigint)",
            id, std::string(hidden ? "hide" : "unhide"), reason, by, at);
        return true;
    });
}

bool PgStore::hide(const std::string& id, const std::string& reason, const std::string& by, UnixMillis at)
{
    return setHidden(id, true, reason, by, at);
}

bool PgStore::unhide(const std::string& id, const std::string& reason, const std::string& by, UnixMillis at)
{
    return setHidden(id, false, reason, by, at);
}

std::vector<AuditRecord> PgStore::auditLog(const std::string& id)
{
    return transact(*pool_, Access::Read, [&](Tx& tx) {
        const pqxx::result r = run(
            tx, "SELECT id, action, reason, by_user, at FROM audit_log WHERE $1 = '' OR id = $1 ORDER BY seq",
            id);
        std::vector<AuditRecord> records;
        for (const auto& row : r) {
            AuditRecord a;
            a.id = row[0].as<std::string>();
            a.action = row[1].as<std::string>();
            a.reason = row[2].as<std::string>();
            a.by = row[3].as<std::string>();
            a.at = row[4].as<std::int64_t>();
            records.push_back(a);
        }
        return records;
    });
}
