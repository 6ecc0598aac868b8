#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// A small owner of SQLite's C handles. Every failure throws StoreError with SQLite's message.
// SQL text is always a constant of the program; values go in through bind() only.
class SqliteDb
{
  public:
    // Opens (creating it if needed) the file at path, in WAL mode, with a busy timeout so that
    // several processes sharing the file wait for each other instead of failing at once.
    explicit SqliteDb(const std::string& path);
    ~SqliteDb();
    SqliteDb(const SqliteDb&) = delete;
    SqliteDb& operator=(const SqliteDb&) = delete;

    // Runs statements that take no values (the schema, BEGIN, COMMIT).
    void exec(const char* sql);
    // Rows changed by the last statement.
    int changes() const;
    sqlite3* handle() const { return db; }

  private:
    sqlite3* db = nullptr;
};

class SqliteStatement
{
  public:
    SqliteStatement(SqliteDb& db, const char* sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // Values by position, from 1.
    SqliteStatement& bind(int index, std::int64_t value);
    SqliteStatement& bind(int index, const std::string& value);
    SqliteStatement& bind(int index, const std::vector<std::uint8_t>& value);
    SqliteStatement& bindNull(int index);

    // One step: true when a row is there to read, false when the statement is done.
    bool step();
    // Runs a statement that returns no rows.
    void run();

    bool isNull(int column) const;
    std::int64_t integer(int column) const;
    std::string text(int column) const;
    std::vector<std::uint8_t> blob(int column) const;

  private:
    SqliteDb& owner;
    sqlite3_stmt* stmt = nullptr;
};

// A transaction: BEGIN IMMEDIATE (the write lock taken at once, so two writers never deadlock
// on an upgrade), rolled back unless commit() was called.
class SqliteTransaction
{
  public:
    explicit SqliteTransaction(SqliteDb& db);
    ~SqliteTransaction();
    SqliteTransaction(const SqliteTransaction&) = delete;
    SqliteTransaction& operator=(const SqliteTransaction&) = delete;
    void commit();

  private:
    SqliteDb& owner;
    bool done = false;
};
