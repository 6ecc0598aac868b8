/*
 * Keeps the world table in one SQLite file and answers every Store call with bound statements on a
 * single SqliteDb connection guarded by one mutex. The public methods take the mutex before
 * touching the connection. The writing ones open a SqliteTransaction and return early without
 * commit() to roll back, so a refused write leaves nothing behind. migrate() builds the schema
 * from kMigrations, whose triggers keep per-season, per-score and per-band counts of shown entries
 * in step with every insert, update and delete on entries. rankLocked() reads those counts instead
 * of counting the table. Methods ending in Locked expect the caller to hold the mutex and, where
 * they write, its transaction.
 */
#include "SqliteStore.h"

namespace
{
// A trigger's body that counts NEW's shown entry in its band of scores, and one that takes OLD's away.
#define BAND_GAINED                                                                                          \
    "  INSERT INTO shown_bands (rules, band, shown) VALUES (NEW.rules, NEW.score / 1024, 1)"                 \
    "    ON CONFLICT (rules, band) DO UPDATE SET shown = shown + 1; END;"
// Both bodies close their trigger with END;, so each CREATE TRIGGER text below stops at BEGIN.
// BAND_LOST only updates and never inserts, because a shown entry's band row was created when it
// became shown. Example: OLD.score 2500 is band 2 by integer division.
#define BAND_LOST                                                                                            \
    "  UPDATE shown_bands SET shown = shown - 1 WHERE rules = OLD.rules AND band = OLD.score / 1024; END;"

// Each schema version is the step from the one before; migrate() runs the missing ones in order.
const char* const kMigrations[] = {
    // 1: the first schema.
    "CREATE TABLE entries ("
    "  id TEXT PRIMARY KEY,"
    "  replay BLOB,"
    "  rules INTEGER NOT NULL,"
    "  character INTEGER NOT NULL,"
    "  score INTEGER NOT NULL,"
    "  frames INTEGER NOT NULL,"
    "  name TEXT NOT NULL,"
    "  key_hash TEXT NOT NULL,"
    "  tag TEXT NOT NULL,"
    "  live INTEGER NOT NULL,"
    "  received INTEGER NOT NULL,"
    "  state TEXT NOT NULL DEFAULT 'pending',"
    "  verdict TEXT NOT NULL DEFAULT '',"
    "  hidden INTEGER NOT NULL DEFAULT 0,"
    "  hidden_reason TEXT NOT NULL DEFAULT '',"
    "  deleted INTEGER NOT NULL DEFAULT 0);"
    "CREATE INDEX entries_shown ON entries (rules, score DESC, received, id)"
    "  WHERE state = 'proven' AND hidden = 0 AND deleted = 0;"
    "CREATE INDEX entries_tag ON entries (tag);"
    "CREATE TABLE jobs ("
    "  id TEXT PRIMARY KEY REFERENCES entries (id),"
    "  queued INTEGER NOT NULL,"
    "  attempts INTEGER NOT NULL DEFAULT 0,"
    "  lease_until INTEGER);"
    "CREATE INDEX jobs_queued ON jobs (queued, id);"
    "CREATE TABLE tags (tag TEXT PRIMARY KEY, key_hash TEXT NOT NULL);"
    "CREATE TABLE tickets (ticket TEXT PRIMARY KEY, issued INTEGER NOT NULL);"
    "CREATE INDEX tickets_issued ON tickets (issued);"
    "CREATE TABLE audit ("
    "  seq INTEGER PRIMARY KEY AUTOINCREMENT,"
    "  id TEXT NOT NULL,"
    "  action TEXT NOT NULL,"
    "  reason TEXT NOT NULL,"
    "  by TEXT NOT NULL,"
    "  at INTEGER NOT NULL);",
    // 2: the shown entries counted as they change, by season and by score, so that a season's
    // size and an entry's rank are read without counting the table.
    "CREATE INDEX entries_rules ON entries (rules, received);"
    "CREATE TABLE seasons (rules INTEGER PRIMARY KEY, shown INTEGER NOT NULL DEFAULT 0);"
    "CREATE TABLE shown_scores (rules INTEGER NOT NULL, score INTEGER NOT NULL, shown INTEGER NOT NULL,"
    "  PRIMARY KEY (rules, score)) WITHOUT ROWID;"
    "INSERT INTO seasons (rules, shown)"
    "  SELECT rules, SUM(CASE WHEN state = 'proven' AND hidden = 0 AND deleted = 0 THEN 1 ELSE 0 END)"
    "  FROM entries GROUP BY rules;"
    "INSERT INTO shown_scores (rules, score, shown) SELECT rules, score, COUNT(*) FROM entries"
    "  WHERE state = 'proven' AND hidden = 0 AND deleted = 0 GROUP BY rules, score;"
    "CREATE TRIGGER entries_season AFTER INSERT ON entries"
    "  BEGIN INSERT OR IGNORE INTO seasons (rules) VALUES (NEW.rules); END;"
    "CREATE TRIGGER entries_shown_inserted AFTER INSERT ON entries"
    "  WHEN NEW.state = 'proven' AND NEW.hidden = 0 AND NEW.deleted = 0 BEGIN"
    "  INSERT INTO seasons (rules, shown) VALUES (NEW.rules, 1) ON CONFLICT (rules) DO UPDATE SET shown = "
    "shown + 1;"
    "  INSERT INTO shown_scores (rules, score, shown) VALUES (NEW.rules, NEW.score, 1)"
    "    ON CONFLICT (rules, score) DO UPDATE SET shown = shown + 1; END;"
    "CREATE TRIGGER entries_shown_gained AFTER UPDATE OF state, hidden, deleted ON entries"
    "  WHEN NEW.state = 'proven' AND NEW.hidden = 0 AND NEW.deleted = 0"
    "  AND NOT (OLD.state = 'proven' AND OLD.hidden = 0 AND OLD.deleted = 0) BEGIN"
    "  INSERT INTO seasons (rules, shown) VALUES (NEW.rules, 1) ON CONFLICT (rules) DO UPDATE SET shown = "
    "shown + 1;"
    "  INSERT INTO shown_scores (rules, score, shown) VALUES (NEW.rules, NEW.score, 1)"
    "    ON CONFLICT (rules, score) DO UPDATE SET shown = shown + 1; END;"
    "CREATE TRIGGER entries_shown_lost AFTER UPDATE OF state, hidden, deleted ON entries"
    "  WHEN OLD.state = 'proven' AND OLD.hidden = 0 AND OLD.deleted = 0"
    "  AND NOT (NEW.state = 'proven' AND NEW.hidden = 0 AND NEW.deleted = 0) BEGIN"
    "  UPDATE seasons SET shown = shown - 1 WHERE rules = OLD.rules;"
    "  UPDATE shown_scores SET shown = shown - 1 WHERE rules = OLD.rules AND score = OLD.score; END;"
    "CREATE TRIGGER entries_shown_removed AFTER DELETE ON entries"
    "  WHEN OLD.state = 'proven' AND OLD.hidden = 0 AND OLD.deleted = 0 BEGIN"
    "  UPDATE seasons SET shown = shown - 1 WHERE rules = OLD.rules;"
    "  UPDATE shown_scores SET shown = shown - 1 WHERE rules = OLD.rules AND score = OLD.score; END;",
    // 3: the shown entries also counted by band of 1024 scores, so that a rank sums at most the
    // bands above and the scores of its own band, however many scores a season holds.
    "CREATE TABLE shown_bands (rules INTEGER NOT NULL, band INTEGER NOT NULL, shown INTEGER NOT NULL,"
    "  PRIMARY KEY (rules, band)) WITHOUT ROWID;"
    "INSERT INTO shown_bands (rules, band, shown)"
    "  SELECT rules, score / 1024, SUM(shown) FROM shown_scores GROUP BY rules, score / 1024;"
    "CREATE TRIGGER entries_band_inserted AFTER INSERT ON entries"
    "  WHEN NEW.state = 'proven' AND NEW.hidden = 0 AND NEW.deleted = 0 BEGIN" BAND_GAINED
    "CREATE TRIGGER entries_band_gained AFTER UPDATE OF state, hidden, deleted ON entries"
    "  WHEN NEW.state = 'proven' AND NEW.hidden = 0 AND NEW.deleted = 0"
    "  AND NOT (OLD.state = 'proven' AND OLD.hidden = 0 AND OLD.deleted = 0) BEGIN" BAND_GAINED
    "CREATE TRIGGER entries_band_lost AFTER UPDATE OF state, hidden, deleted ON entries"
    "  WHEN OLD.state = 'proven' AND OLD.hidden = 0 AND OLD.deleted = 0"
    "  AND NOT (NEW.state = 'proven' AND NEW.hidden = 0 AND NEW.deleted = 0) BEGIN" BAND_LOST
    "CREATE TRIGGER entries_band_removed AFTER DELETE ON entries"
    "  WHEN OLD.state = 'proven' AND OLD.hidden = 0 AND OLD.deleted = 0 BEGIN" BAND_LOST,
};
#undef BAND_GAINED
#undef BAND_LOST
// kMigrations[v] takes a database from version v to v + 1. Adding a schema step means appending
// one string and raising Store::kSchemaVersion together; otherwise this fails to compile.
static_assert(sizeof kMigrations / sizeof kMigrations[0] == Store::kSchemaVersion,
              "one migration per schema version");

// The entry's columns in the order readEntry() takes them.
#define ENTRY_COLUMNS                                                                                        \
    "id, name, tag, character, score, frames, rules, received, live, state, hidden, deleted, verdict, "      \
    "hidden_reason"
// Shown: proven, not hidden, not deleted. The table's order: score, then the earlier, then the id.
#define SHOWN "state = 'proven' AND hidden = 0 AND deleted = 0"
// This is the same order as the entries_shown index (rules, score DESC, received, id) and the
// tie-breaks in rankLocked(). If one changes without the others, ranks disagree with list
// positions.
#define TABLE_ORDER "score DESC, received ASC, id ASC"

// Maps the state column's text back to the enum; 'pending' and any unknown text both give Pending.
EntryState stateFromText(const std::string& text)
{
    if (text == "proven") {
        return EntryState::Proven;
    }
    if (text == "refuted") {
        return EntryState::Refuted;
    }
    if (text == "refused") {
        return EntryState::Refused;
    }
    if (text == "set-aside") {
        return EntryState::SetAside;
    }
    return EntryState::Pending;
}

// Reads one row whose columns come in ENTRY_COLUMNS order, so the indexes here must follow that
// macro. rank is left at 0 for the caller to fill.
TableEntry readEntry(const SqliteStatement& row)
{
    TableEntry e;
    e.id = row.text(0);
    e.name = row.text(1);
    e.tag = row.text(2);
    e.character = static_cast<int>(row.integer(3));
    e.score = static_cast<std::uint32_t>(row.integer(4));
    e.frames = static_cast<std::uint32_t>(row.integer(5));
    e.rules = static_cast<std::uint32_t>(row.integer(6));
    e.received = row.integer(7);
    e.live = row.integer(8) != 0;
    e.state = stateFromText(row.text(9));
    e.hidden = row.integer(10) != 0;
    e.deleted = row.integer(11) != 0;
    e.verdict = row.text(12);
    e.hiddenReason = row.text(13);
    return e;
}

// The C++ twin of SHOWN and of the triggers' conditions. All three must agree for rankLocked() to
// give 0 exactly when an entry is not counted.
bool shown(const TableEntry& e)
{
    return e.state == EntryState::Proven && !e.hidden && !e.deleted;
}

// Sets an entry aside with the sentence and takes its job off the queue.
void setAside(SqliteDb& db, const std::string& id, const std::string& sentence)
{
    // Runs inside the caller's transaction, which commits it. If the entry was shown, this state
    // change fires the lost triggers that lower the counts.
    SqliteStatement(db, "UPDATE entries SET state = 'set-aside', verdict = ?1 WHERE id = ?2")
        .bind(1, sentence)
        .bind(2, id)
        .run();
    // Removing the job is what keeps takeJob() from handing the entry out again.
    SqliteStatement(db, "DELETE FROM jobs WHERE id = ?1").bind(1, id).run();
}
} // namespace

// Only opens the connection; the schema comes from a later migrate() call.
SqliteStore::SqliteStore(const std::string& path) : db(path) {}

// Needs the mutex held by the caller. The table is looked up in sqlite_master first, because
// preparing a SELECT on a missing table would throw instead of giving 0.
int SqliteStore::versionLocked()
{
    SqliteStatement exists(db,
                           "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'schema_version'");
    if (!exists.step()) {
        return 0;
    }
    SqliteStatement version(db, "SELECT version FROM schema_version");
    // A schema_version table with no row also reads as 0.
    return version.step() ? static_cast<int>(version.integer(0)) : 0;
}

int SqliteStore::migrate()
{
    std::lock_guard<std::mutex> hold(lock);
    // BEGIN IMMEDIATE makes processes migrating at once queue on the write lock. The second reads
    // the version the first committed and runs no step.
    SqliteTransaction t(db);
    const int before = versionLocked();
    // Checked before any write, so a newer database is left untouched.
    if (before > kSchemaVersion) {
        throw StoreError("the database's schema (version " + std::to_string(before) +
                         ") is newer than this program's (" + std::to_string(kSchemaVersion) + ")");
    }
    // A fresh database gets its version table at 0 first, so the loop runs every step.
    if (before == 0) {
        db.exec(
            "CREATE TABLE schema_version (version INTEGER NOT NULL); INSERT INTO schema_version VALUES (0);");
    }
    // Example: a database at 1 runs kMigrations[1] and kMigrations[2] and ends at 3. One already
    // at 3 runs none and rewrites the same version.
    for (int v = before; v < kSchemaVersion; ++v) {
        db.exec(kMigrations[v]);
    }
    SqliteStatement(db, "UPDATE schema_version SET version = ?1").bind(1, kSchemaVersion).run();
    // A throw before here leaves the transaction to roll back, so a failed step leaves the
    // database at its previous version.
    t.commit();
    return before;
}

int SqliteStore::schemaVersion()
{
    std::lock_guard<std::mutex> hold(lock);
    return versionLocked();
}

bool SqliteStore::ping() noexcept
{
    try {
        // The mutex is taken inside the try so that a failure of locking or of the query becomes
        // false instead of leaving a noexcept function.
        std::lock_guard<std::mutex> hold(lock);
        SqliteStatement one(db, "SELECT 1");
        return one.step() && one.integer(0) == 1;
    } catch (...) {
        return false;
    }
}

Store::SubmitResult SqliteStore::submit(const Submission& s)
{
    std::lock_guard<std::mutex> hold(lock);
    SqliteTransaction t(db);
    // Checked first: a known id returns Existing before the tag is looked at, and the transaction
    // rolls back having written nothing.
    if (SqliteStatement(db, "SELECT 1 FROM entries WHERE id = ?1").bind(1, s.id).step()) {
        return SubmitResult::Existing;
    }
    SqliteStatement owner(db, "SELECT key_hash FROM tags WHERE tag = ?1");
    owner.bind(1, s.tag);
    // The first key hash to submit under a tag claims it; a different one later gets TagTaken.
    // Returning without commit means no ticket is taken and nothing is stored.
    if (owner.step()) {
        if (owner.text(0) != s.keyHash) {
            return SubmitResult::TagTaken;
        }
    } else {
        SqliteStatement(db, "INSERT INTO tags (tag, key_hash) VALUES (?1, ?2)")
            .bind(1, s.tag)
            .bind(2, s.keyHash)
            .run();
    }
    // Parsed as (ticket non-empty and judgeLive set) ? judgeLive(...) : s.live. The ticket is
    // taken only here, after the id and tag checks passed, so a rejected submission never uses it
    // up. If the inserts below throw, the rollback restores the ticket too.
    const bool live = !s.ticket.empty() && s.judgeLive ? s.judgeLive(takeTicketLocked(s.ticket)) : s.live;
    SqliteStatement(db,
                    "INSERT INTO entries (id, replay, rules, character, score, frames, name, key_hash, tag, "
                    "live, received) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)")
        .bind(1, s.id)
        .bind(2, s.replay)
        .bind(3, static_cast<std::int64_t>(s.rules))
        .bind(4, static_cast<std::int64_t>(s.character))
        .bind(5, static_cast<std::int64_t>(s.score))
        .bind(6, static_cast<std::int64_t>(s.frames))
        .bind(7, s.name)
        .bind(8, s.keyHash)
        .bind(9, s.tag)
        .bind(10, static_cast<std::int64_t>(live ? 1 : 0))
        .bind(11, s.received)
        .run();
    // The job's queued time is the receive time, which takeJob() orders by, so replays are
    // verified in arrival order with the id breaking ties.
    SqliteStatement(db, "INSERT INTO jobs (id, queued) VALUES (?1, ?2)")
        .bind(1, s.id)
        .bind(2, s.received)
        .run();
    t.commit();
    return SubmitResult::New;
}

std::optional<std::string> SqliteStore::tagOwner(const std::string& tag)
{
    std::lock_guard<std::mutex> hold(lock);
    SqliteStatement q(db, "SELECT key_hash FROM tags WHERE tag = ?1");
    q.bind(1, tag);
    if (q.step()) {
        return q.text(0);
    }
    return std::nullopt;
}

void SqliteStore::putTicket(const std::string& ticket, UnixMillis issued)
{
    std::lock_guard<std::mutex> hold(lock);
    // A ticket that is already stored breaks the primary key, and the insert throws StoreError.
    SqliteStatement(db, "INSERT INTO tickets (ticket, issued) VALUES (?1, ?2)")
        .bind(1, ticket)
        .bind(2, issued)
        .run();
}

std::optional<UnixMillis> SqliteStore::takeTicketLocked(const std::string& ticket)
{
    // Runs in submit()'s transaction. A second submission with the same ticket finds no row and
    // gets nullopt, so judgeLive sees it as used or unknown.
    SqliteStatement q(db, "DELETE FROM tickets WHERE ticket = ?1 RETURNING issued");
    q.bind(1, ticket);
    if (!q.step()) {
        return std::nullopt;
    }
    return q.integer(0); // (the row is deleted by the first step; a ticket is one row at most)
}

std::int64_t SqliteStore::dropTicketsBefore(UnixMillis before)
{
    std::lock_guard<std::mutex> hold(lock);
    SqliteStatement(db, "DELETE FROM tickets WHERE issued < ?1").bind(1, before).run();
    // changes() is read right after the DELETE while the mutex is still held, so no other
    // statement on this connection comes between; it counts the tickets removed.
    return db.changes();
}

std::optional<VerifyJob> SqliteStore::takeJob(UnixMillis now, UnixMillis leaseMillis)
{
    std::lock_guard<std::mutex> hold(lock);
    SqliteTransaction t(db);
    // Jobs whose every take ended with a dead worker are set aside.
    std::vector<std::string> dead;
    {
        // Ids are collected first and set aside after this query finishes, instead of writing
        // while it is still stepping. Example with kMaxAttempts 2: a job taken twice whose second
        // lease ran out matches, while one taken once is offered again below.
        SqliteStatement q(db, "SELECT id FROM jobs WHERE lease_until IS NOT NULL AND lease_until < ?1 "
                              "AND attempts >= ?2");
        q.bind(1, now).bind(2, static_cast<std::int64_t>(kMaxAttempts));
        while (q.step()) {
            dead.push_back(q.text(0));
        }
    }
    for (const std::string& id : dead) {
        setAside(db, id, "Set aside: the verifier did not come back, twice.");
    }
    // Runs after the setting aside above deleted those jobs, so they cannot be picked here. A job
    // whose lease is still running is skipped, and the oldest free job by queued time, then id,
    // wins.
    SqliteStatement q(
        db, "SELECT jobs.id, jobs.attempts, entries.replay FROM jobs JOIN entries ON entries.id = jobs.id "
            "WHERE jobs.lease_until IS NULL OR jobs.lease_until < ?1 "
            "ORDER BY jobs.queued, jobs.id LIMIT 1");
    q.bind(1, now);
    std::optional<VerifyJob> job;
    if (q.step()) {
        // attempt is one more than the stored takes: a fresh job (attempts 0) goes out as attempt
        // 1, a re-taken one as 2.
        job = VerifyJob{q.text(0), q.blob(2), static_cast<int>(q.integer(1)) + 1};
        // Writing the new count and lease in the same immediate transaction as the select keeps
        // two workers, even in different processes, from taking the same job.
        SqliteStatement(db, "UPDATE jobs SET attempts = ?1, lease_until = ?2 WHERE id = ?3")
            .bind(1, static_cast<std::int64_t>(job->attempt))
            .bind(2, now + leaseMillis)
            .bind(3, job->id)
            .run();
    }
    // Committed even when no job was found, so the set-aside work above is kept.
    t.commit();
    return job;
}

bool SqliteStore::recordVerdict(const std::string& id, int attempt, Verdict verdict,
                                const std::string& sentence, UnixMillis)
{
    std::lock_guard<std::mutex> hold(lock);
    SqliteTransaction t(db);
    SqliteStatement q(db, "SELECT attempts FROM jobs WHERE id = ?1");
    q.bind(1, id);
    // The stored attempts must equal the worker's. A worker whose lease ran out and whose job was
    // re-taken holds attempt 1 while the row says 2, so its late verdict returns false and changes
    // nothing.
    if (!q.step() || q.integer(0) != attempt) {
        return false;
    }
    if (verdict == Verdict::Failed) {
        // Example with kMaxAttempts 2: a failure on attempt 1 releases the job, and one on attempt
        // 2 sets the entry aside with the worker's sentence.
        if (attempt >= kMaxAttempts) {
            setAside(db, id, sentence);
        } else {
            // Clearing the lease frees the job at once instead of after the lease runs out.
            // Because its queued time is kept, it goes ahead of newer jobs.
            SqliteStatement(db, "UPDATE jobs SET lease_until = NULL WHERE id = ?1").bind(1, id).run();
        }
    } else {
        const char* state = verdict == Verdict::Proven    ? "proven"
                            : verdict == Verdict::Refuted ? "refuted"
                                                          : "refused";
        // Moving to 'proven' fires the gained triggers, which add the entry to the season, score
        // and band counts unless it is hidden or deleted.
        SqliteStatement(db, "UPDATE entries SET state = ?1, verdict = ?2 WHERE id = ?3")
            .bind(1, std::string(state))
            .bind(2, sentence)
            .bind(3, id)
            .run();
        SqliteStatement(db, "DELETE FROM jobs WHERE id = ?1").bind(1, id).run();
    }
    t.commit();
    return true;
}

std::int64_t SqliteStore::queueDepth()
{
    std::lock_guard<std::mutex> hold(lock);
    SqliteStatement q(db, "SELECT COUNT(*) FROM jobs");
    // COUNT(*) always yields one row, so the step's result is not checked.
    q.step();
    return q.integer(0);
}

std::int64_t SqliteStore::rankLocked(const TableEntry& e)
{
    // Returns 0 without a query for an entry that is not shown; callers read 0 as no rank.
    if (!shown(e)) {
        return 0;
    }
    // The shown entries of higher scores, counted as they change (by band of 1024 scores above its
    // band, by score within it), and those of the same score ahead of it.
    SqliteStatement q(
        db, "SELECT (SELECT COALESCE(SUM(shown), 0) FROM shown_bands WHERE rules = ?1 AND band > ?2 / 1024)"
            " + (SELECT COALESCE(SUM(shown), 0) FROM shown_scores WHERE rules = ?1 AND score > ?2"
            " AND score < (?2 / 1024 + 1) * 1024)"
            " + (SELECT COUNT(*) FROM entries WHERE " SHOWN " AND rules = ?1 AND score = ?2"
            " AND (received < ?3 OR (received = ?3 AND id < ?4)))");
    // Example: score 2500 is in band 2 (2500 / 1024). Say there are 4 shown entries in bands 3 and
    // up (scores from 3072), 7 scored 2501 to 3071 in shown_scores, and 1 scored 2500 received
    // earlier or at the same time with a smaller id. The sum is 12, and the +1 below gives rank
    // 13.
    q.bind(1, static_cast<std::int64_t>(e.rules))
        .bind(2, static_cast<std::int64_t>(e.score))
        .bind(3, e.received)
        .bind(4, e.id);
    q.step();
    return q.integer(0) + 1;
}

std::vector<TableEntry> SqliteStore::top(std::uint32_t rules, int count, bool liveOnly)
{
    std::lock_guard<std::mutex> hold(lock);
    // ?2 = 0 turns the live filter off. With liveOnly, the ranks set below are places among live
    // entries only, not the season's ranks.
    SqliteStatement q(db, "SELECT " ENTRY_COLUMNS " FROM entries WHERE " SHOWN " AND rules = ?1 "
                          "AND (?2 = 0 OR live = 1) ORDER BY " TABLE_ORDER " LIMIT ?3");
    // A negative count is clamped to 0, since SQLite reads a negative LIMIT as no limit.
    q.bind(1, static_cast<std::int64_t>(rules))
        .bind(2, static_cast<std::int64_t>(liveOnly ? 1 : 0))
        .bind(3, static_cast<std::int64_t>(count < 0 ? 0 : count));
    std::vector<TableEntry> out;
    while (q.step()) {
        out.push_back(readEntry(q));
        // The rank is the place in this list, which holds because the list starts at the season's
        // top in TABLE_ORDER.
        out.back().rank = static_cast<std::int64_t>(out.size());
    }
    return out;
}

std::vector<TableEntry> SqliteStore::around(const std::string& id, int count)
{
    std::lock_guard<std::mutex> hold(lock);
    SqliteStatement one(db, "SELECT " ENTRY_COLUMNS " FROM entries WHERE id = ?1");
    one.bind(1, id);
    if (!one.step()) {
        return {};
    }
    const TableEntry middle = readEntry(one);
    // A deleted, hidden or unproven entry has rank 0 and yields an empty list.
    const std::int64_t rank = rankLocked(middle);
    if (rank == 0) {
        return {};
    }
    const std::int64_t n = count < 0 ? 0 : count;
    // Example: rank 10 with count 3 gives from 7 and LIMIT 7 OFFSET 6, ranks 7 to 13. Rank 2 gives
    // from 1 and LIMIT 5 OFFSET 0, ranks 1 to 5. Fewer rows come back near the season's end.
    const std::int64_t from = rank - n < 1 ? 1 : rank - n;
    SqliteStatement q(db, "SELECT " ENTRY_COLUMNS " FROM entries WHERE " SHOWN " AND rules = ?1 "
                          "ORDER BY " TABLE_ORDER " LIMIT ?2 OFFSET ?3");
    q.bind(1, static_cast<std::int64_t>(middle.rules)).bind(2, rank + n - from + 1).bind(3, from - 1);
    std::vector<TableEntry> out;
    while (q.step()) {
        out.push_back(readEntry(q));
        // The rank follows from the offset because the page is read in TABLE_ORDER. It relies on
        // the counts and this listing agreeing on SHOWN and the order.
        out.back().rank = from + static_cast<std::int64_t>(out.size()) - 1;
    }
    return out;
}

std::vector<TableEntry> SqliteStore::byTag(const std::string& tag)
{
    std::lock_guard<std::mutex> hold(lock);
    // Seasons are ordered by the earliest receive time among all entries under those rules, not
    // just this tag's, so the newest season comes first; within a season, TABLE_ORDER applies.
    SqliteStatement q(db,
                      "SELECT " ENTRY_COLUMNS " FROM entries AS e WHERE " SHOWN " AND tag = ?1 ORDER BY "
                      "(SELECT MIN(received) FROM entries AS s WHERE s.rules = e.rules) DESC, " TABLE_ORDER);
    q.bind(1, tag);
    std::vector<TableEntry> out;
    while (q.step()) {
        out.push_back(readEntry(q));
    }
    // Each row gets its own rank query afterwards, because places in this list are not season
    // ranks.
    for (TableEntry& e : out) {
        e.rank = rankLocked(e);
    }
    return out;
}

std::optional<TableEntry> SqliteStore::entry(const std::string& id)
{
    std::lock_guard<std::mutex> hold(lock);
    SqliteStatement q(db, "SELECT " ENTRY_COLUMNS " FROM entries WHERE id = ?1");
    q.bind(1, id);
    if (!q.step()) {
        return std::nullopt;
    }
    TableEntry e = readEntry(q);
    // rank stays 0 unless the entry is shown.
    e.rank = rankLocked(e);
    return e;
}

std::vector<Season> SqliteStore::seasons()
{
    std::lock_guard<std::mutex> hold(lock);
    // Each season's first and last arrival from the (rules, received) index, its size as counted.
    SqliteStatement q(
        db, "SELECT rules, (SELECT MIN(received) FROM entries AS e WHERE e.rules = s.rules) AS first,"
            " (SELECT MAX(received) FROM entries AS e WHERE e.rules = s.rules), shown"
            " FROM seasons AS s ORDER BY first DESC, rules");
    std::vector<Season> out;
    while (q.step()) {
        out.push_back(
            Season{static_cast<std::uint32_t>(q.integer(0)), q.integer(1), q.integer(2), q.integer(3)});
    }
    return out;
}

std::optional<std::vector<std::uint8_t>> SqliteStore::replay(const std::string& id)
{
    std::lock_guard<std::mutex> hold(lock);
    // Deleted entries have no replay anyway; hidden ones are still returned.
    SqliteStatement q(db, "SELECT replay FROM entries WHERE id = ?1 AND deleted = 0 AND replay IS NOT NULL");
    q.bind(1, id);
    if (!q.step()) {
        return std::nullopt;
    }
    return q.blob(0);
}

Store::DeleteResult SqliteStore::deleteEntry(const std::string& id, const std::string& keyHash)
{
    std::lock_guard<std::mutex> hold(lock);
    SqliteTransaction t(db);
    // An entry already deleted is NotFound, so a second delete changes nothing.
    SqliteStatement q(db, "SELECT key_hash FROM entries WHERE id = ?1 AND deleted = 0");
    q.bind(1, id);
    if (!q.step()) {
        return DeleteResult::NotFound;
    }
    if (q.text(0) != keyHash) {
        return DeleteResult::NotYours;
    }
    // For a shown entry, setting deleted fires the lost triggers and drops it from the counts. The
    // row and id stay, so the same bytes resubmitted return Existing.
    SqliteStatement(db, "UPDATE entries SET deleted = 1, replay = NULL WHERE id = ?1").bind(1, id).run();
    // Dropping the job too means a pending entry is never verified after deletion.
    SqliteStatement(db, "DELETE FROM jobs WHERE id = ?1").bind(1, id).run();
    t.commit();
    return DeleteResult::Deleted;
}

bool SqliteStore::setHidden(const std::string& id, bool hidden, const std::string& reason,
                            const std::string& by, UnixMillis at)
{
    std::lock_guard<std::mutex> hold(lock);
    SqliteTransaction t(db);
    // Unhiding clears the stored reason, while the audit record below keeps the reason given
    // either way.
    SqliteStatement(db, "UPDATE entries SET hidden = ?1, hidden_reason = ?2 WHERE id = ?3")
        .bind(1, static_cast<std::int64_t>(hidden ? 1 : 0))
        .bind(2, hidden ? reason : std::string())
        .bind(3, id)
        .run();
    // changes() counts rows matched by this UPDATE, not writes made by its triggers, so hiding an
    // entry already hidden still counts one and is logged again. Zero means no such id, and
    // returning without commit writes no audit record.
    if (db.changes() == 0) {
        return false;
    }
    SqliteStatement(db, "INSERT INTO audit (id, action, reason, by, at) VALUES (?1, ?2, ?3, ?4, ?5)")
        .bind(1, id)
        .bind(2, std::string(hidden ? "hide" : "unhide"))
        .bind(3, reason)
        .bind(4, by)
        .bind(5, at)
        .run();
    t.commit();
    return true;
}

bool SqliteStore::hide(const std::string& id, const std::string& reason, const std::string& by, UnixMillis at)
{
    return setHidden(id, true, reason, by, at);
}

bool SqliteStore::unhide(const std::string& id, const std::string& reason, const std::string& by,
                         UnixMillis at)
{
    return setHidden(id, false, reason, by, at);
}

std::vector<AuditRecord> SqliteStore::auditLog(const std::string& id)
{
    std::lock_guard<std::mutex> hold(lock);
    // An empty id selects every record; seq, the autoincrement key, puts the oldest first.
    SqliteStatement q(db,
                      "SELECT id, action, reason, by, at FROM audit WHERE ?1 = '' OR id = ?1 ORDER BY seq");
    q.bind(1, id);
    std::vector<AuditRecord> out;
    while (q.step()) {
        out.push_back(AuditRecord{q.text(0), q.text(1), q.text(2), q.text(3), q.integer(4)});
    }
    return out;
}
