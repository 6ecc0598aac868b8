#pragma once
#include "Store.h"

#include <memory>
#include <string>

// The world table on PostgreSQL, for a deployment where several server processes and workers
// share one database. The queue of replays to verify is a table that workers take from with
// SELECT ... FOR UPDATE SKIP LOCKED and a lease kept in the row, so a worker that dies hands its
// job on once the lease runs out. Each call runs in a transaction of its own on a connection from
// a small pool. A connection that breaks (the server restarted, the network dropped) is replaced
// and the call run again, for as long as `retryMillis` allows; a commit whose answer was lost is
// looked up by its transaction id on a new connection, so a call never reports a write that did
// not happen, nor throws for one that did, while the database can be reached again in time.
class PgStore final : public Store
{
  public:
    struct Options {
        // Connections opened at most; callers beyond that wait for one.
        int poolSize = 8;
        // How long a call keeps trying to reach the database before it throws StoreError.
        int retryMillis = 5000;
        // Seconds libpq waits for a connection to open (added to the URL unless it names one).
        int connectTimeoutSeconds = 3;
    };

    // Connects lazily: a database that cannot be reached shows at the first call.
    explicit PgStore(const std::string& url);
    PgStore(const std::string& url, Options options);
    ~PgStore() override;
    PgStore(const PgStore&) = delete;
    PgStore& operator=(const PgStore&) = delete;

    int migrate() override;
    int schemaVersion() override;
    bool ping() noexcept override;

    SubmitResult submit(const Submission& submission) override;
    std::optional<std::string> tagOwner(const std::string& tag) override;

    void putTicket(const std::string& ticket, UnixMillis issued) override;
    std::int64_t dropTicketsBefore(UnixMillis before) override;

    std::optional<VerifyJob> takeJob(UnixMillis now, UnixMillis leaseMillis) override;
    bool recordVerdict(const std::string& id, int attempt, Verdict verdict, const std::string& sentence,
                       UnixMillis now) override;
    std::int64_t queueDepth() override;

    std::vector<TableEntry> top(std::uint32_t rules, int count, bool liveOnly) override;
    std::vector<TableEntry> around(const std::string& id, int count) override;
    std::vector<TableEntry> byTag(const std::string& tag) override;
    std::optional<TableEntry> entry(const std::string& id) override;
    std::vector<Season> seasons() override;
    std::optional<std::vector<std::uint8_t>> replay(const std::string& id) override;

    DeleteResult deleteEntry(const std::string& id, const std::string& keyHash) override;

    bool hide(const std::string& id, const std::string& reason, const std::string& by,
              UnixMillis at) override;
    bool unhide(const std::string& id, const std::string& reason, const std::string& by,
                UnixMillis at) override;
    std::vector<AuditRecord> auditLog(const std::string& id) override;

    // Connections opened so far: one per pool slot, and one more for each that broke.
    std::int64_t connectionsOpened() const;

    class Pool;

  private:
    bool setHidden(const std::string& id, bool hidden, const std::string& reason, const std::string& by,
                   UnixMillis at);

    std::unique_ptr<Pool> pool_;
};
