#pragma once
#include "Store.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <string>

// The contract of server/Store.h, as tests every store passes. A store's own test file
// instantiates them with a backend that makes a fresh, empty database for each test:
//
//   INSTANTIATE_TEST_SUITE_P(Sqlite, StoreConformance,
//                            ::testing::Values(StoreBackend{"sqlite", makeScratchSqlite}),
//                            storeBackendName);
//
// A backend's freshDatabase() makes a new empty database and returns an opener: each call of the
// opener gives another store (its own connection) on that same database, not yet migrated.
using StoreOpener = std::function<std::unique_ptr<Store>()>;
struct StoreBackend {
    std::string name;
    std::function<StoreOpener()> freshDatabase;
};

// Test names and messages show the backend by its name.
inline void PrintTo(const StoreBackend& backend, std::ostream* out)
{
    *out << backend.name;
}

inline std::string storeBackendName(const ::testing::TestParamInfo<StoreBackend>& info)
{
    return info.param.name;
}

class StoreConformance : public ::testing::TestWithParam<StoreBackend>
{
  protected:
    void SetUp() override
    {
        open = GetParam().freshDatabase();
        store = open();
        store->migrate();
    }

    StoreOpener open;
    std::unique_ptr<Store> store;
};
