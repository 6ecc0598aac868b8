/*
 * Wraps the SQLite C API in three RAII types: SqliteDb owns a connection, SqliteStatement a
 * prepared statement on it, and SqliteTransaction an immediate transaction that rolls back unless
 * commit() ran. Every failing call throws StoreError carrying SQLite's message. Statements and
 * transactions keep a reference to their SqliteDb, so the database must outlive them.
 */
#include "Sqlite.h"

#include "Store.h"

#include <sqlite3.h>

namespace
{
[[noreturn]] void fail(sqlite3* db, const std::string& what)
{
    throw StoreError("SQLite: " + what + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}
} // namespace

SqliteDb::SqliteDb(const std::string& path)
{
    // NOMUTEX drops SQLite's per-connection locking, so one SqliteDb must not be used by two
    // threads at once.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        const std::string why = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        db = nullptr;
        throw StoreError("SQLite: cannot open " + path + ": " + why);
    }
    sqlite3_extended_result_codes(db, 1);
    // A call waits up to 10 s on a locked database before failing as busy.
    sqlite3_busy_timeout(db, 10000);
    try {
        // WAL lets readers go on while one writer writes; FULL sync makes each commit durable;
        // foreign keys are off per connection unless set.
        exec("PRAGMA journal_mode=WAL");
        exec("PRAGMA synchronous=FULL");
        exec("PRAGMA foreign_keys=ON");
    } catch (const StoreError&) {
        // A file that is not a database: the destructor of an object never made does not run.
        sqlite3_close(db);
        db = nullptr;
        throw;
    }
}

SqliteDb::~SqliteDb()
{
    sqlite3_close(db);
}

void SqliteDb::exec(const char* sql)
{
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        // sqlite3_exec's own message is preferred, and it must be released with sqlite3_free.
        const std::string why = message ? message : sqlite3_errmsg(db);
        sqlite3_free(message);
        throw StoreError(std::string("SQLite: ") + why);
    }
}

int SqliteDb::changes() const
{
    return sqlite3_changes(db);
}

SqliteStatement::SqliteStatement(SqliteDb& db, const char* sql) : owner(db)
{
    if (sqlite3_prepare_v2(db.handle(), sql, -1, &stmt, nullptr) != SQLITE_OK) {
        fail(db.handle(), "cannot prepare a statement");
    }
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(stmt);
}

SqliteStatement& SqliteStatement::bind(int index, std::int64_t value)
{
    if (sqlite3_bind_int64(stmt, index, value) != SQLITE_OK) {
        fail(owner.handle(), "bind");
    }
    return *this;
}

SqliteStatement& SqliteStatement::bind(int index, const std::string& value)
{
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the string may be destroyed right after
    // binding.
    if (sqlite3_bind_text(stmt, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT) !=
        SQLITE_OK) {
        fail(owner.handle(), "bind");
    }
    return *this;
}

SqliteStatement& SqliteStatement::bind(int index, const std::vector<std::uint8_t>& value)
{
    // An empty blob is still a blob, not NULL.
    static const std::uint8_t none = 0;
    // A null pointer would bind NULL, so an empty vector points at a static byte with length 0.
    const void* data = value.empty() ? &none : value.data();
    if (sqlite3_bind_blob(stmt, index, data, static_cast<int>(value.size()), SQLITE_TRANSIENT) != SQLITE_OK) {
        fail(owner.handle(), "bind");
    }
    return *this;
}

SqliteStatement& SqliteStatement::bindNull(int index)
{
    if (sqlite3_bind_null(stmt, index) != SQLITE_OK) {
        fail(owner.handle(), "bind");
    }
    return *this;
}

bool SqliteStatement::step()
{
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
        return true;
    }
    if (rc == SQLITE_DONE) {
        return false;
    }
    // fail() throws, so nothing is returned past it; a busy database that outlasts the timeout
    // lands here too.
    fail(owner.handle(), "step");
}

void SqliteStatement::run()
{
    while (step()) {
    }
}

bool SqliteStatement::isNull(int column) const
{
    return sqlite3_column_type(stmt, column) == SQLITE_NULL;
}

std::int64_t SqliteStatement::integer(int column) const
{
    return sqlite3_column_int64(stmt, column);
}

std::string SqliteStatement::text(int column) const
{
    const unsigned char* p = sqlite3_column_text(stmt, column);
    // A NULL column gives a null pointer and so an empty string; the length is read after the text
    // so it counts the text form's bytes.
    return p ? std::string(reinterpret_cast<const char*>(p),
                           static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)))
             : std::string();
}

std::vector<std::uint8_t> SqliteStatement::blob(int column) const
{
    const auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt, column));
    const int n = sqlite3_column_bytes(stmt, column);
    return p ? std::vector<std::uint8_t>(p, p + n) : std::vector<std::uint8_t>();
}

SqliteTransaction::SqliteTransaction(SqliteDb& db) : owner(db)
{
    // IMMEDIATE takes the write lock at BEGIN, so a conflict shows up here, after the busy
    // timeout, rather than at a later write.
    owner.exec("BEGIN IMMEDIATE");
}

SqliteTransaction::~SqliteTransaction()
{
    // done is set only after COMMIT succeeds, so a commit that throws, or an exception before it,
    // is rolled back here.
    if (!done) {
        try {
            owner.exec("ROLLBACK");
        } catch (const StoreError&) {
            // The transaction is gone with its connection's failure; nothing was committed.
        }
    }
}

void SqliteTransaction::commit()
{
    owner.exec("COMMIT");
    done = true;
}
