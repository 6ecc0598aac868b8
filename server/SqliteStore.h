#pragma once
#include "Sqlite.h"
#include "Store.h"

#include <mutex>

// The world table in one SQLite file (the default: one command runs a whole table). One
// connection per store, used by one thread at a time; several processes (a server and
// worker-only processes) may open the same file: WAL lets readers go on while one writes, and
// every write takes the file's write lock at its start.
class SqliteStore final : public Store
{
  public:
    explicit SqliteStore(const std::string& path);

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

  private:
    int versionLocked();
    std::int64_t rankLocked(const TableEntry& e);
    // Within the caller's transaction: the ticket's time, and the ticket removed.
    std::optional<UnixMillis> takeTicketLocked(const std::string& ticket);
    bool setHidden(const std::string& id, bool hidden, const std::string& reason, const std::string& by,
                   UnixMillis at);

    std::mutex lock;
    SqliteDb db;
};
