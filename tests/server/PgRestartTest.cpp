#include "PgStore.h"
#include "PgTestCluster.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <thread>

// These restart and stop the scratch PostgreSQL they run on (a cluster of their own, which
// ctest's fixture starts for them alone).

using pgtest::submission;

namespace
{
UnixMillis nowMillis()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// What the callers were told, kept as a client's outbox would.
struct Ledger {
    std::mutex mutex;
    std::map<std::string, Submission> stored; // the store said New or Existing
    std::map<std::string, Submission> failed; // the store threw: to be sent again
    std::vector<std::string> proven;          // recordVerdict said yes
    int afterMark = 0;                        // answers since the last mark

    int answers()
    {
        std::lock_guard<std::mutex> hold(mutex);
        return afterMark;
    }
    void mark()
    {
        std::lock_guard<std::mutex> hold(mutex);
        afterMark = 0;
    }
};

// Threads that run until the load ends, also when a check fails halfway.
struct Load {
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    ~Load() { end(); }
    void end()
    {
        stop = true;
        for (std::thread& t : threads) {
            if (t.joinable())
                t.join();
        }
    }
};

void waitForAnswers(Ledger& ledger, int count)
{
    for (int i = 0; i < 2000 && ledger.answers() < count; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_GE(ledger.answers(), count) << "the load stalled";
}
} // namespace

// Submitters and a worker keep going while PostgreSQL is restarted twice, cleanly and as after a
// crash. The calls in flight go on on new connections; afterwards every submission the store said
// was stored is there with its bytes, every verdict it said was recorded is there, and each
// stored entry has its job or its verdict (they were one transaction).
TEST(PgStoreRestarts, ARestartUnderLoadLosesNothingAndReportsNothingFalse)
{
    const std::string url = pgtest::freshDatabase();
    PgStore::Options options;
    options.retryMillis = 15000;
    PgStore store(url, options);
    store.migrate();
    PgStore workerStore(url, options);
    const std::int64_t openedBefore = store.connectionsOpened();

    Ledger ledger;
    Load load;
    std::atomic<unsigned> next{1};
    for (int t = 0; t < 3; ++t) {
        load.threads.emplace_back([&] {
            while (!load.stop) {
                const unsigned n = next++;
                const Submission s = submission(n, n % 1000, 1000 + n);
                try {
                    const auto result = store.submit(s);
                    std::lock_guard<std::mutex> hold(ledger.mutex);
                    if (result == Store::SubmitResult::TagTaken)
                        ADD_FAILURE() << "tag taken for " << s.id;
                    ledger.stored[s.id] = s;
                    ++ledger.afterMark;
                } catch (const StoreError&) {
                    std::lock_guard<std::mutex> hold(ledger.mutex);
                    ledger.failed[s.id] = s;
                }
            }
        });
    }
    load.threads.emplace_back([&] {
        while (!load.stop) {
            try {
                const auto job = workerStore.takeJob(nowMillis(), 60000);
                if (!job) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                    continue;
                }
                if (workerStore.recordVerdict(job->id, job->attempt, Verdict::Proven, "Verified.",
                                              nowMillis())) {
                    std::lock_guard<std::mutex> hold(ledger.mutex);
                    ledger.proven.push_back(job->id);
                }
            } catch (const StoreError&) {
            }
        }
    });

    ASSERT_NO_FATAL_FAILURE(waitForAnswers(ledger, 30));
    pgtest::control("restart", {"fast"});
    ledger.mark();
    ASSERT_NO_FATAL_FAILURE(waitForAnswers(ledger, 30));
    pgtest::control("restart", {"immediate"});
    ledger.mark();
    ASSERT_NO_FATAL_FAILURE(waitForAnswers(ledger, 30));
    load.end();

    // The restarts were seen: connections broke and new ones were opened.
    EXPECT_GT(store.connectionsOpened(), openedBefore + 1);

    for (const auto& [id, s] : ledger.stored) {
        const auto bytes = store.replay(id);
        ASSERT_TRUE(bytes) << id << " was said to be stored";
        EXPECT_EQ(*bytes, s.replay);
    }
    for (const std::string& id : ledger.proven)
        EXPECT_EQ(store.entry(id)->state, EntryState::Proven) << id;
    // Every entry has its job or its verdict.
    std::int64_t pending = 0;
    for (const auto& [id, s] : ledger.stored) {
        if (store.entry(id)->state == EntryState::Pending)
            ++pending;
    }
    EXPECT_EQ(store.queueDepth(), pending);

    // Each call rode through the restarts on new connections: none had to be sent again.
    EXPECT_TRUE(ledger.failed.empty()) << ledger.failed.size() << " submissions failed";
    EXPECT_EQ(store.queueDepth() + static_cast<std::int64_t>(ledger.proven.size()),
              static_cast<std::int64_t>(ledger.stored.size()));
}

// While the database is down, calls throw StoreError (the service answers "try again later") and
// store nothing; once it is back, the same store goes on, on new connections.
TEST(PgStoreRestarts, WhileTheDatabaseIsDownCallsThrowThenTheStoreGoesOn)
{
    const std::string url = pgtest::freshDatabase();
    PgStore::Options options;
    options.retryMillis = 500;
    PgStore store(url, options);
    store.migrate();
    ASSERT_EQ(store.submit(submission(1)), Store::SubmitResult::New);

    pgtest::control("down");
    EXPECT_FALSE(store.ping());
    EXPECT_THROW(store.submit(submission(2)), StoreError);
    EXPECT_THROW(store.takeJob(5000, 1000), StoreError);
    EXPECT_THROW(store.entry(submission(1).id), StoreError);
    pgtest::control("up");

    EXPECT_TRUE(store.ping());
    EXPECT_TRUE(store.entry(submission(1).id));
    EXPECT_EQ(store.submit(submission(2)), Store::SubmitResult::New); // the first try stored nothing
    EXPECT_EQ(store.queueDepth(), 2);
}
