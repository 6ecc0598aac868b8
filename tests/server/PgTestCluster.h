#pragma once
#include "Store.h"

#include <string>
#include <vector>

// The scratch PostgreSQL the PgStore tests run against: tests/server/postgres.sh starts it as
// ctest's fixture and the tests find it through the environment the fixture's tests are given
// (HELIXIR_TEST_POSTGRES_STATE, the script's state folder), or through HELIXIR_TEST_POSTGRES_URL
// and HELIXIR_TEST_POSTGRES_STATE when run by hand under `postgres.sh run`.
namespace pgtest
{
// The URL of the cluster's own database. Throws when no cluster was started for the tests.
std::string clusterUrl();
// The URL of a new, empty database in the cluster.
std::string freshDatabase();
// The same URL with another host and port (a proxy in front of the server), and the libpq
// options that keep the conversation plain (no TLS or GSS request first).
std::string throughPort(const std::string& url, int port);
// Runs postgres.sh COMMAND STATE ARGS... on the cluster (restart, down, up) and waits for it.
void control(const std::string& command, const std::vector<std::string>& args = {});
// A submission numbered n, as the service would store it.
Submission submission(unsigned n, std::uint32_t score = 100, UnixMillis received = 1000);
// Runs one SQL statement on a database, outside any store.
void execute(const std::string& url, const std::string& sql);
} // namespace pgtest
