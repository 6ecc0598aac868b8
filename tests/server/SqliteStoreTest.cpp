/*
 * Runs the shared store conformance suite against SQLite, each test getting a file in its own new
 * temporary folder, and adds SQLite-only checks: a newer schema is refused and left unchanged, a
 * text file is rejected, and a schema-1 file gets its counts rebuilt on migration. Folders are
 * recorded in a file-level list as they are made, and a global gtest environment removes them all
 * after the last test.
 */
#include "SqliteStore.h"

#include "StoreConformance.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// Scratch folders of this run, removed when the tests end.
std::vector<std::string> scratchFolders;

// A global environment's TearDown runs once, after every test of the binary.
class RemoveScratchFolders final : public ::testing::Environment
{
  public:
    void TearDown() override
    {
        for (const std::string& folder : scratchFolders) {
            // Errors are ignored, so a folder that is already gone does not fail the run at its
            // end.
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        }
    }
};
// The environment is registered during static initialization; gtest takes ownership of it, and the
// pointer is kept only so the call runs.
const auto* const removeAtEnd = ::testing::AddGlobalTestEnvironment(new RemoveScratchFolders);

std::string scratchPath()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/helixir-store-XXXXXX";
    // mkdtemp rewrites the XXXXXX in place, so pattern becomes the path of the folder it made.
    if (!mkdtemp(pattern.data())) {
        throw StoreError("cannot make a scratch folder");
    }
    // The folder is recorded as soon as it exists, so it is removed even if the test using it
    // fails.
    scratchFolders.push_back(pattern);
    return pattern + "/world.sqlite";
}

// A fresh SQLite file for each test.
StoreOpener scratchSqlite()
{
    const std::string path = scratchPath();
    // Each opener call opens another SqliteStore on the same file, so a reopened store sees what
    // earlier ones wrote.
    return [path] { return std::unique_ptr<Store>(std::make_unique<SqliteStore>(path)); };
}
} // namespace

INSTANTIATE_TEST_SUITE_P(Sqlite, StoreConformance, ::testing::Values(StoreBackend{"sqlite", scratchSqlite}),
                         storeBackendName);

TEST(SqliteStore, ADatabaseOfANewerSchemaIsRefusedAndLeftAlone)
{
    const std::string path = scratchPath();
    SqliteStore(path).migrate();
    {
        SqliteDb db(path);
        db.exec("UPDATE schema_version SET version = 99");
    }
    SqliteStore store(path);
    EXPECT_THROW(store.migrate(), StoreError);
    // The refusal leaves the stored version at 99 rather than rewriting it.
    EXPECT_EQ(store.schemaVersion(), 99);
}

TEST(SqliteStore, AFileThatIsNotADatabaseThrows)
{
    const std::string path = scratchPath();
    std::FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_TRUE(f);
    std::fputs("this is not a database, only text that is long enough to be looked at as a header\n", f);
    std::fclose(f);
    // The constructor is inside EXPECT_THROW too, so a StoreError from either opening or migrating
    // satisfies the check.
    EXPECT_THROW(SqliteStore(path).migrate(), StoreError);
}

// A table made before the shown entries were counted (schema 1) gets its counts from the
// entries it holds.
TEST(SqliteStore, ATableOfTheFirstSchemaIsCountedWhenMigrated)
{
    const std::string path = scratchPath();
    {
        SqliteStore store(path);
        store.migrate();
        for (unsigned n = 1; n <= 3; ++n) {
            Submission s;
            // 63 zeros plus one digit makes a 64-character id.
            s.id = std::string(63, '0') + std::to_string(n);
            s.replay = {1, 2, 3};
            s.rules = 7;
            s.character = 1;
            s.score = n == 3 ? 50 : 2000; // the first two a band of scores above the third
            s.frames = 100;
            s.name = "ABC";
            s.keyHash = std::string(64, 'a');
            s.tag = "AAAA";
            s.received = 1000 + n;
            ASSERT_EQ(store.submit(s), Store::SubmitResult::New);
            // Each entry is taken and proven before the next one is submitted, so the queue holds
            // exactly one job each time and all three end up as proven entries.
            const auto job = store.takeJob(2000, 1000);
            ASSERT_TRUE(job);
            store.recordVerdict(job->id, job->attempt, Verdict::Proven, "Verified.", 2000);
        }
    }
    {
        // Back to the first schema, with its entries.
        SqliteDb db(path);
        // This removes the triggers, tables and index added after schema 1 and marks the file as
        // version 1, while the entries rows stay.
        db.exec("DROP TRIGGER entries_season; DROP TRIGGER entries_shown_inserted; DROP TRIGGER "
                "entries_shown_gained;"
                "DROP TRIGGER entries_shown_lost; DROP TRIGGER entries_shown_removed; DROP TABLE seasons;"
                "DROP TABLE shown_scores; DROP INDEX entries_rules; DROP TRIGGER entries_band_inserted;"
                "DROP TRIGGER entries_band_gained; DROP TRIGGER entries_band_lost; DROP TRIGGER "
                "entries_band_removed; DROP TABLE shown_bands; UPDATE schema_version SET version = 1;");
    }
    SqliteStore store(path);
    // migrate returns the version it found, which is 1 here.
    EXPECT_EQ(store.migrate(), 1);
    ASSERT_EQ(store.seasons().size(), 1u);
    EXPECT_EQ(store.seasons()[0].entries, 3);
    EXPECT_EQ(store.seasons()[0].first, 1001);
    EXPECT_EQ(store.seasons()[0].last, 1003);
    // Score 50 ranks below the two entries of 2000, and the later of that tied pair ranks second.
    EXPECT_EQ(store.entry(std::string(63, '0') + "3")->rank, 3);
    EXPECT_EQ(store.entry(std::string(63, '0') + "2")->rank, 2);
}
