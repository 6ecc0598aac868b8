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

class RemoveScratchFolders final : public ::testing::Environment
{
  public:
    void TearDown() override
    {
        for (const std::string& folder : scratchFolders) {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        }
    }
};
const auto* const removeAtEnd = ::testing::AddGlobalTestEnvironment(new RemoveScratchFolders);

std::string scratchPath()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/helixir-store-XXXXXX";
    if (!mkdtemp(pattern.data())) {
        throw StoreError("cannot make a scratch folder");
    }
    scratchFolders.push_back(pattern);
    return pattern + "/world.sqlite";
}

// A fresh SQLite file for each test.
StoreOpener scratchSqlite()
{
    const std::string path = scratchPath();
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
    EXPECT_EQ(store.schemaVersion(), 99);
}

TEST(SqliteStore, AFileThatIsNotADatabaseThrows)
{
    const std::string path = scratchPath();
    std::FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_TRUE(f);
    std::fputs("this is not a database, only text that is long enough to be looked at as a header\n", f);
    std::fclose(f);
    EXPECT_THROW(SqliteStore(path).migrate(), StoreError);
}
