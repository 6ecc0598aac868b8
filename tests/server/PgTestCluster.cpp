/*
 * Finds the scratch PostgreSQL cluster through environment variables or the url file in the
 * script's state folder, and builds on that URL: new databases with names unique to the process
 * and call, the same URL rerouted to a local port, and runs of postgres.sh that wait for the
 * script to finish. It also builds numbered submissions whose fields vary with n. Each execute
 * call opens its own short-lived connection, and freshDatabase reads the cluster URL twice, once
 * to create and once to build the result.
 */
#include "PgTestCluster.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <pqxx/pqxx>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

// Declared so posix_spawn hands the script this process's own environment, including the
// HELIXIR_TEST_POSTGRES variables.
extern char** environ;

namespace pgtest
{
namespace
{
std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    // An unset and an empty variable both come back as "", and callers treat them alike.
    return value ? value : "";
}

std::string stateFolder()
{
    const std::string state = environment("HELIXIR_TEST_POSTGRES_STATE");
    if (state.empty())
        throw std::runtime_error("no scratch PostgreSQL: run these tests through ctest, or under "
                                 "tests/server/postgres.sh run");
    return state;
}

// postgresql://user@host:port/database -> everything before the database's name.
std::string withoutDatabase(const std::string& url)
{
    const std::size_t slash = url.rfind('/');
    if (slash == std::string::npos || slash < url.find("://") + 3)
        throw std::runtime_error("not a PostgreSQL URL with a database: " + url);
    return url.substr(0, slash + 1);
}
} // namespace

std::string clusterUrl()
{
    // A URL given in the environment wins over the one in the state folder's file.
    std::string url = environment("HELIXIR_TEST_POSTGRES_URL");
    if (!url.empty())
        return url;
    std::ifstream in(stateFolder() + "/url");
    if (!std::getline(in, url) || url.empty())
        throw std::runtime_error("the scratch PostgreSQL left no URL in " + stateFolder());
    return url;
}

std::string freshDatabase()
{
    static std::atomic<int> made{0};
    // The pid keeps separate test processes apart, and the counter keeps calls in one process
    // apart: pid 4242 on its third call gives "t4242_3". The leading letter makes it a valid
    // unquoted identifier.
    const std::string name = "t" + std::to_string(getpid()) + "_" + std::to_string(++made);
    execute(clusterUrl(), "CREATE DATABASE " + name);
    return withoutDatabase(clusterUrl()) + name;
}

std::string throughPort(const std::string& url, int port)
{
    const std::size_t start = url.find('@') != std::string::npos ? url.find('@') + 1 : url.find("://") + 3;
    const std::size_t slash = url.find('/', start);
    return url.substr(0, start) + "127.0.0.1:" + std::to_string(port) + url.substr(slash) +
           "?sslmode=disable&gssencmode=disable";
}

void control(const std::string& command, const std::vector<std::string>& args)
{
    std::string script = environment("HELIXIR_TEST_POSTGRES_SCRIPT");
    if (script.empty())
        script = HELIXIR_POSTGRES_SCRIPT;
    std::vector<std::string> words = {script, command, stateFolder()};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        throw std::runtime_error("cannot run " + script);
    int status = 0;
    waitpid(pid, &status, 0);
    // Both a script killed by a signal and a nonzero exit count as failure.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("postgres.sh " + command + " failed");
}

Submission submission(unsigned n, std::uint32_t score, UnixMillis received)
{
    char tail[17];
    std::snprintf(tail, sizeof tail, "%016x", n);
    Submission s;
    // 48 'c' plus 16 hex digits makes a 64-character id; n = 10 ends in "000000000000000a".
    s.id = std::string(48, 'c') + tail;
    // Every byte value, and a zero, so the bytes are seen to come back exactly.
    s.replay = {'H', 'X', 'R', 0, static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8)};
    for (int b = 0; b < 256; ++b)
        s.replay.push_back(static_cast<std::uint8_t>(b));
    s.rules = 0xfeedbeef;
    // The character cycles 1, 2, 3 as n goes up.
    s.character = 1 + static_cast<int>(n % 3);
    s.score = score;
    s.frames = 3000 + n;
    s.name = "PGX";
    s.keyHash = std::string(64, 'a');
    s.tag = "PGPG";
    s.received = received;
    return s;
}

void execute(const std::string& url, const std::string& sql)
{
    pqxx::connection connection(url);
    // A nontransaction is used so that statements such as CREATE DATABASE, which PostgreSQL
    // refuses inside a transaction block, can run.
    pqxx::nontransaction tx(connection);
    tx.exec(sql);
}
} // namespace pgtest
