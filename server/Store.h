#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// Where the world table keeps everything: the replays, their entries, the queue of replays still
// to verify, the tickets of games played live, the tag each key owns and the moderators' audit
// log. Two stores keep this contract: SQLite (SqliteStore, one file, the default) and PostgreSQL
// (several servers and workers on one database). The conformance tests in
// tests/server/StoreConformance.h hold every store to it.
//
// Times are Unix milliseconds from the service's own clock, passed in by the caller, so that the
// rules below can be tested without waiting. Ids are the SHA-256 of the replay's bytes and key
// hashes the SHA-256 of a player's key, both as 64 lowercase hex digits; the store never sees a
// key itself. Every method may be called from several threads at once (an implementation
// serialises or pools its connections as it needs); several processes may share one database.
// A failure of the database (it cannot be opened, is gone, is locked for too long) throws
// StoreError, and the caller answers "try again later"; a write that throws changed nothing.

using UnixMillis = std::int64_t;

class StoreError : public std::runtime_error
{
  public:
    using std::runtime_error::runtime_error;
};

// How far an entry has come. Hidden (by a moderator) and deleted (by its player) are kept apart
// from this: a hidden entry keeps its state and comes back as it was when it is shown again.
enum class EntryState { Pending, Proven, Refuted, Refused, SetAside };

// What a verifier run gave. Proven, Refuted and Refused are final. Failed is a verifier that
// crashed, was killed or ran over its time: the job is tried again once, and after a second
// failure set aside for a look (EntryState::SetAside), never taken as proven.
enum class Verdict { Proven, Refuted, Refused, Failed };

// A replay as the service accepted it: its bytes, what its header claims, and who sent it.
struct Submission {
    std::string id; // SHA-256 of `replay`, 64 lowercase hex digits
    std::vector<std::uint8_t> replay;
    std::uint32_t rules = 0; // the fingerprint in the header
    int character = 0;       // 1 Speed, 2 Poison, 3 Strength
    std::uint32_t score = 0; // the score the header claims
    std::uint32_t frames = 0;
    std::string name;    // three letters
    std::string keyHash; // SHA-256 of the player's key, hex
    std::string tag;     // derived from keyHash
    bool live = false;   // played live (without a ticket: judgeLive decides when there is one)
    UnixMillis received = 0;
    // The ticket it came with (empty: none). It is taken in the transaction that stores a new
    // entry, so that it is used once, and only by a submission that is kept.
    std::string ticket;
    // For a new entry with a ticket: whether it was played live, from the time its ticket was
    // issued (none: the ticket is unknown or was used already). Called inside the transaction,
    // again if the transaction is run again.
    std::function<bool(std::optional<UnixMillis> issued)> judgeLive;
};

// One entry as the table and the status page show it.
struct TableEntry {
    std::string id;
    std::string name;
    std::string tag;
    int character = 0;
    std::uint32_t score = 0;
    std::uint32_t frames = 0;
    std::uint32_t rules = 0;
    UnixMillis received = 0;
    bool live = false;
    EntryState state = EntryState::Pending;
    bool hidden = false;
    bool deleted = false;
    std::string verdict;      // the verifier's sentence; empty while pending
    std::string hiddenReason; // the moderator's reason while hidden
    // 1-based place among the shown entries of its season (proven, not hidden, not deleted; by
    // score, higher first, then the earlier received, then the id); 0 when not shown. In a list
    // of live entries only (top with liveOnly), the place among those.
    std::int64_t rank = 0;
};

// A replay taken from the queue by a worker. `attempt` counts the takes of this job, this one
// included (1 or 2); it is handed back with the verdict.
struct VerifyJob {
    std::string id;
    std::vector<std::uint8_t> replay;
    int attempt = 0;
};

// One season per rules fingerprint: every fingerprint an entry was ever sent with.
struct Season {
    std::uint32_t rules = 0;
    UnixMillis first = 0; // the first and last submission received under these rules
    UnixMillis last = 0;
    std::int64_t entries = 0; // shown entries (as TableEntry::rank counts them)
};

// A line of the moderators' log.
struct AuditRecord {
    std::string id;     // the entry
    std::string action; // "hide" or "unhide"
    std::string reason;
    std::string by; // who ran the command (the operator's user name)
    UnixMillis at = 0;
};

class Store
{
  public:
    // The schema version this build writes; migrate() brings any older database up to it.
    static constexpr int kSchemaVersion = 3;
    // A job is taken at most this many times; a job whose takes all failed is set aside.
    static constexpr int kMaxAttempts = 2;

    virtual ~Store() = default;

    // Creates the tables, or migrates an older schema, up to kSchemaVersion, in one transaction,
    // and returns the version found before (0 for an empty database). Safe to run from several
    // processes at once and again on every start. A database newer than this build throws.
    virtual int migrate() = 0;
    // The version the database is at now (0 when empty).
    virtual int schemaVersion() = 0;
    // True when the database answers a trivial query; never throws.
    virtual bool ping() noexcept = 0;

    enum class SubmitResult { New, Existing, TagTaken };
    // In one transaction: claims the submission's tag for its key hash (when the tag is free),
    // takes its ticket, stores the replay and its entry (Pending) and queues its verification. Existing: a
    // replay with this id is stored already, and nothing changes (not even when the name or key differ: the
    // first sender keeps it). TagTaken: another key hash owns the tag; nothing is stored.
    virtual SubmitResult submit(const Submission& submission) = 0;
    // The key hash that owns a tag, if any.
    virtual std::optional<std::string> tagOwner(const std::string& tag) = 0;

    // Tickets for games played live. The service makes the id (random, opaque) and stores it with
    // the time it was issued; the submission that brings it takes it (submit).
    virtual void putTicket(const std::string& ticket, UnixMillis issued) = 0;
    // Removes the tickets issued before `before`; returns how many.
    virtual std::int64_t dropTicketsBefore(UnixMillis before) = 0;

    // Takes the oldest queued job that nobody holds (never taken, or its lease ran out: its
    // worker died) and holds it for `leaseMillis`. Several workers, threads or processes, never
    // take the same job while its lease runs. A job whose lease ran out after kMaxAttempts takes
    // is set aside instead (EntryState::SetAside, with a sentence saying why) and leaves the queue.
    virtual std::optional<VerifyJob> takeJob(UnixMillis now, UnixMillis leaseMillis) = 0;
    // Records a verdict on a job taken as `attempt`. Proven, Refuted, Refused: the entry gets the
    // state and the sentence and the job leaves the queue. Failed: the job is released to be
    // taken again, or, at its kMaxAttempts-th attempt, set aside with the sentence. Returns false
    // (and changes nothing) when the job is no longer queued under that attempt: it was taken
    // again after the lease ran out, or is done.
    virtual bool recordVerdict(const std::string& id, int attempt, Verdict verdict,
                               const std::string& sentence, UnixMillis now) = 0;
    // Jobs queued (held or not): the depth the metrics show.
    virtual std::int64_t queueDepth() = 0;

    // The best `count` shown entries of a season, best first, ranked; with liveOnly, only live
    // entries, ranked among themselves.
    virtual std::vector<TableEntry> top(std::uint32_t rules, int count, bool liveOnly) = 0;
    // The shown entries ranked `count` above and below the given one in its season, in order, the
    // entry included; empty when it is not shown.
    virtual std::vector<TableEntry> around(const std::string& id, int count) = 0;
    // The shown entries of a tag, every season, the newest season first and best first within it.
    virtual std::vector<TableEntry> byTag(const std::string& tag) = 0;
    // An entry in any state (rank set when it is shown).
    virtual std::optional<TableEntry> entry(const std::string& id) = 0;
    // Every season, the newest (latest first submission) first.
    virtual std::vector<Season> seasons() = 0;
    // The replay's bytes of an entry that is not deleted (hidden ones too: a moderator or a
    // player may still want to check them).
    virtual std::optional<std::vector<std::uint8_t>> replay(const std::string& id) = 0;

    enum class DeleteResult { Deleted, NotFound, NotYours };
    // A player deletes an own entry: its replay bytes are dropped, its queued job too, and it is
    // shown nowhere again; the id is kept (as deleted), so the same bytes sent again change
    // nothing. NotFound also for an entry deleted already.
    virtual DeleteResult deleteEntry(const std::string& id, const std::string& keyHash) = 0;

    // A moderator hides or shows again an entry, with a reason; each writes an audit record in
    // the same transaction. False when there is no such entry (nothing is logged).
    virtual bool hide(const std::string& id, const std::string& reason, const std::string& by,
                      UnixMillis at) = 0;
    virtual bool unhide(const std::string& id, const std::string& reason, const std::string& by,
                        UnixMillis at) = 0;
    // The audit log, oldest first; of one entry, or of all with an empty id.
    virtual std::vector<AuditRecord> auditLog(const std::string& id) = 0;
};

// Opens a store on a database: "postgresql://..." or "postgres://..." for PostgreSQL, anything
// else is a SQLite file's path. Throws StoreError when it cannot (or when this build has no
// PostgreSQL). Does not migrate.
std::unique_ptr<Store> openStore(const std::string& where);
