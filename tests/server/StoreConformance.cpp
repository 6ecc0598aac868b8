/*
 * These conformance tests pin the behaviour every Store backend must show, each run against a
 * fresh, migrated database from the StoreConformance fixture. The helpers build submissions whose
 * id, replay and fields all derive from one number, and `prove` takes whichever job is next and
 * proves it. Most tests drive entries through submit, then takeJob, then recordVerdict, moving
 * them from Pending to Proven, Refuted or SetAside. They then read the results back through top,
 * around, byTag, seasons, the moderation calls and the audit log. Every time is passed in as a
 * number, so leases, arrival order and ties are tested without a real clock.
 */
#include "StoreConformance.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <thread>

namespace
{
// Returns 64 characters: 48 copies of `fill`, then `n` as 16 zero-padded lowercase hex digits. For
// example, hex64(2) is 48 zeros followed by "0000000000000002". `tail` holds the 16 digits plus
// the terminator snprintf writes.
std::string hex64(unsigned n, char fill = '0')
{
    char tail[17];
    std::snprintf(tail, sizeof tail, "%016x", n);
    return std::string(48, fill) + tail;
}

// The two key hashes differ in both their fill and their number, so no test can mistake one owner
// for the other.
const std::string kKeyA = hex64(1, 'a');
const std::string kKeyB = hex64(2, 'b');
constexpr std::uint32_t kRules = 0x1234abcd;
constexpr std::uint32_t kOldRules = 0x0badf00d;

// The defaults give an entry under key A and tag "AAAA", under the current rules and not live.
// Distinct `n` always gives a distinct id and distinct replay bytes, so tests can name entries by
// number alone.
Submission submission(unsigned n, std::uint32_t score, UnixMillis received,
                      const std::string& keyHash = kKeyA, const std::string& tag = "AAAA",
                      std::uint32_t rules = kRules, bool live = false)
{
    Submission s;
    s.id = hex64(n);
    // Bytes five and six carry the low 16 bits of `n`, so replays of different submissions differ
    // as well as their ids.
    s.replay = {'H', 'X', 'R', 'P', static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8), 0, 0xff};
    s.rules = rules;
    s.character = 1 + static_cast<int>(n % 3);
    s.score = score;
    s.frames = 1000 + n;
    s.name = "ABC";
    s.keyHash = keyHash;
    s.tag = tag;
    s.live = live;
    s.received = received;
    return s;
}

// Takes the job and proves it, as a worker would.
void prove(Store& store, UnixMillis now)
{
    // The 60-second lease outlasts every time used in a test. Because this takes whatever job the
    // store hands out, callers arrange that the intended entry is the only one queued, or the
    // oldest. An ASSERT failure here returns only from this helper, but gtest still records the
    // test as failed.
    const auto job = store.takeJob(now, 60000);
    ASSERT_TRUE(job);
    ASSERT_TRUE(store.recordVerdict(job->id, job->attempt, Verdict::Proven, "Verified.", now));
}

// Keeps the order of the entries, so a whole ranking can be compared in one expectation.
std::vector<std::string> ids(const std::vector<TableEntry>& entries)
{
    std::vector<std::string> out;
    for (const TableEntry& e : entries) {
        out.push_back(e.id);
    }
    return out;
}
} // namespace

TEST_P(StoreConformance, MigratesAnEmptyDatabaseOnceAndAnswers)
{
    // This test needs an unmigrated database, so it asks the backend for a second fresh one rather
    // than using the fixture's already-migrated store.
    const StoreOpener fresh = GetParam().freshDatabase();
    const std::unique_ptr<Store> s = fresh();
    EXPECT_EQ(s->schemaVersion(), 0);
    // migrate returns the version it found, so it returns 0 on the empty database and
    // kSchemaVersion on every later call.
    EXPECT_EQ(s->migrate(), 0);
    EXPECT_EQ(s->schemaVersion(), Store::kSchemaVersion);
    EXPECT_EQ(s->migrate(), Store::kSchemaVersion);
    // Another connection sees the same schema and migrates nothing.
    const std::unique_ptr<Store> other = fresh();
    EXPECT_EQ(other->migrate(), Store::kSchemaVersion);
    EXPECT_TRUE(s->ping());
    EXPECT_EQ(s->queueDepth(), 0);
}

// A new submission creates three things at once, its replay bytes, a Pending entry and one queued
// job. An entry that is still pending has rank 0.
TEST_P(StoreConformance, SubmitKeepsTheReplayTheEntryAndTheJobAndIsIdempotent)
{
    const Submission s = submission(1, 795, 1000);
    EXPECT_EQ(store->submit(s), Store::SubmitResult::New);
    EXPECT_EQ(store->queueDepth(), 1);
    const auto bytes = store->replay(s.id);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, s.replay);
    const auto e = store->entry(s.id);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->state, EntryState::Pending);
    EXPECT_EQ(e->name, "ABC");
    EXPECT_EQ(e->tag, "AAAA");
    EXPECT_EQ(e->score, 795u);
    EXPECT_EQ(e->frames, s.frames);
    EXPECT_EQ(e->character, s.character);
    EXPECT_EQ(e->rules, kRules);
    EXPECT_EQ(e->received, 1000);
    EXPECT_FALSE(e->live);
    EXPECT_EQ(e->rank, 0);

    // The same bytes again, even under another name: nothing changes.
    Submission again = s;
    again.name = "ZZZ";
    again.received = 5000;
    EXPECT_EQ(store->submit(again), Store::SubmitResult::Existing);
    EXPECT_EQ(store->queueDepth(), 1);
    EXPECT_EQ(store->entry(s.id)->name, "ABC");
    EXPECT_EQ(store->entry(s.id)->received, 1000);
    EXPECT_FALSE(store->entry(hex64(2)));
    EXPECT_FALSE(store->replay(hex64(2)));
}

TEST_P(StoreConformance, ATagBelongsToTheFirstKeyThatUsesIt)
{
    // Before any submission the tag has no owner. TagTaken refuses the whole submission, storing
    // no entry and queuing no job.
    EXPECT_FALSE(store->tagOwner("AAAA"));
    ASSERT_EQ(store->submit(submission(1, 10, 1000, kKeyA, "AAAA")), Store::SubmitResult::New);
    EXPECT_EQ(store->tagOwner("AAAA"), kKeyA);
    EXPECT_EQ(store->submit(submission(2, 20, 1001, kKeyB, "AAAA")), Store::SubmitResult::TagTaken);
    EXPECT_FALSE(store->entry(hex64(2)));
    EXPECT_EQ(store->queueDepth(), 1);
    EXPECT_EQ(store->tagOwner("AAAA"), kKeyA);
    // The owner goes on using it; the other key under its own tag is fine.
    EXPECT_EQ(store->submit(submission(3, 30, 1002, kKeyA, "AAAA")), Store::SubmitResult::New);
    EXPECT_EQ(store->submit(submission(4, 40, 1003, kKeyB, "BBBB")), Store::SubmitResult::New);
    EXPECT_EQ(store->tagOwner("BBBB"), kKeyB);
}

// A ticket is taken once, by the submission that stores a new entry with it: the judge sees its
// time, and a ticket unknown, used already or dropped as none. A submission that stores nothing
// (its replay is there already, its tag is another key's) leaves the ticket for the next.
TEST_P(StoreConformance, ATicketIsTakenOnceByTheSubmissionThatIsStored)
{
    // Only t3, issued at 100, is older than 1000, so exactly one ticket is dropped and t3 counts
    // as unknown from then on.
    store->putTicket("t1", 123456);
    store->putTicket("t2", 200000);
    store->putTicket("t3", 100);
    EXPECT_EQ(store->dropTicketsBefore(1000), 1);
    std::vector<std::optional<UnixMillis>> judged;
    const auto send = [&](unsigned n, const std::string& ticket, const std::string& keyHash = kKeyA) {
        Submission s = submission(n, 100 + n, 1000 + n, keyHash);
        s.ticket = ticket;
        // The callback records the issue time the store handed it and judges a game live exactly
        // when a ticket time was found.
        s.judgeLive = [&](std::optional<UnixMillis> issued) {
            judged.push_back(issued);
            return issued.has_value();
        };
        return store->submit(s);
    };
    EXPECT_EQ(send(1, "nope"), Store::SubmitResult::New);
    EXPECT_EQ(send(2, "t1"), Store::SubmitResult::New);
    EXPECT_EQ(send(2, "t2"), Store::SubmitResult::Existing);
    EXPECT_EQ(send(3, "t2", kKeyB), Store::SubmitResult::TagTaken);
    EXPECT_EQ(send(4, "t1"), Store::SubmitResult::New);
    EXPECT_EQ(send(5, "t3"), Store::SubmitResult::New);
    EXPECT_EQ(send(6, "t2"), Store::SubmitResult::New);
    // Trace: 1 sends an unknown ticket (none). 2 takes t1 (123456). The repeat of 2 is Existing
    // and the call under key B is TagTaken, so the judge is not called for either and t2 stays
    // free. 4 sends t1, already used (none). 5 sends t3, already dropped (none). 6 finally takes
    // t2 (200000).
    EXPECT_EQ(judged, (std::vector<std::optional<UnixMillis>>{std::nullopt, 123456, std::nullopt,
                                                              std::nullopt, 200000}));
    for (const auto& [n, live] : {std::pair{1u, false}, {2u, true}, {4u, false}, {5u, false}, {6u, true}}) {
        EXPECT_EQ(store->entry(hex64(n))->live, live) << n;
    }
}

TEST_P(StoreConformance, AJobIsHeldForItsLeaseAndTakenAgainAfter)
{
    store->submit(submission(1, 10, 1000));
    store->submit(submission(2, 20, 2000));
    // takeJob(now, lease) holds the job until now plus lease. The first is held until 15000 and
    // the second until 15001, so at 14999 neither can be taken.
    const auto first = store->takeJob(10000, 5000);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->id, hex64(1)); // the oldest first
    EXPECT_EQ(first->attempt, 1);
    EXPECT_EQ(first->replay, submission(1, 10, 1000).replay);
    const auto second = store->takeJob(10001, 5000);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->id, hex64(2));
    EXPECT_FALSE(store->takeJob(14999, 5000)); // both held
    EXPECT_EQ(store->queueDepth(), 2);

    // The first worker died: its job is taken again once the lease ran out.
    const auto again = store->takeJob(15001, 5000);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->id, hex64(1));
    EXPECT_EQ(again->attempt, 2);
    // The dead worker's late verdict changes nothing; the new holder's counts.
    EXPECT_FALSE(store->recordVerdict(hex64(1), 1, Verdict::Refuted, "late", 15002));
    EXPECT_EQ(store->entry(hex64(1))->state, EntryState::Pending);
    EXPECT_TRUE(store->recordVerdict(hex64(1), 2, Verdict::Proven, "Verified: yes.", 15003));
    EXPECT_TRUE(store->recordVerdict(hex64(2), 1, Verdict::Refuted, "Not verified: no.", 15004));
    EXPECT_EQ(store->queueDepth(), 0);
    EXPECT_FALSE(store->takeJob(99999, 5000));
    const auto proven = store->entry(hex64(1));
    EXPECT_EQ(proven->state, EntryState::Proven);
    EXPECT_EQ(proven->verdict, "Verified: yes.");
    // Only a proven entry gets a rank. The refuted entry below keeps rank 0, and a finished job
    // accepts no further verdict.
    EXPECT_EQ(proven->rank, 1);
    const auto refuted = store->entry(hex64(2));
    EXPECT_EQ(refuted->state, EntryState::Refuted);
    EXPECT_EQ(refuted->verdict, "Not verified: no.");
    EXPECT_EQ(refuted->rank, 0);
    // A verdict on a finished job changes nothing.
    EXPECT_FALSE(store->recordVerdict(hex64(2), 1, Verdict::Proven, "x", 15005));
    EXPECT_EQ(store->entry(hex64(2))->state, EntryState::Refuted);
}

TEST_P(StoreConformance, AFailedVerifierIsRetriedOnceThenSetAside)
{
    store->submit(submission(1, 10, 1000));
    auto job = store->takeJob(2000, 5000);
    ASSERT_TRUE(job);
    // A Failed verdict puts the job straight back in the queue, so it can be retaken at 2200, well
    // inside the 5000 ms lease.
    EXPECT_TRUE(store->recordVerdict(job->id, job->attempt, Verdict::Failed, "crashed", 2100));
    EXPECT_EQ(store->entry(job->id)->state, EntryState::Pending);
    job = store->takeJob(2200, 5000); // released at once, not after the lease
    ASSERT_TRUE(job);
    EXPECT_EQ(job->attempt, 2);
    // The second Failed attempt sets the entry aside, keeps the verdict text as its reason, and
    // removes the job from the queue for good.
    EXPECT_TRUE(store->recordVerdict(job->id, job->attempt, Verdict::Failed, "ran over its time", 2300));
    const auto e = store->entry(job->id);
    EXPECT_EQ(e->state, EntryState::SetAside);
    EXPECT_EQ(e->verdict, "ran over its time");
    EXPECT_EQ(store->queueDepth(), 0);
    EXPECT_FALSE(store->takeJob(100000, 5000));
}

TEST_P(StoreConformance, AJobWhoseWorkersDiedTwiceIsSetAsideNotTaken)
{
    store->submit(submission(1, 10, 1000));
    // With a 1000 ms lease, attempt 1 runs out at 3000 and attempt 2, taken at 3001, runs out at
    // 4001. At 4002 the store sets the entry aside, with a non-empty reason, instead of handing
    // out a third attempt.
    ASSERT_TRUE(store->takeJob(2000, 1000));
    const auto second = store->takeJob(3001, 1000);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->attempt, 2);
    EXPECT_FALSE(store->takeJob(4002, 1000));
    const auto e = store->entry(hex64(1));
    EXPECT_EQ(e->state, EntryState::SetAside);
    EXPECT_FALSE(e->verdict.empty());
    EXPECT_EQ(store->queueDepth(), 0);
}

TEST_P(StoreConformance, TwoConnectionsNeverTakeTheSameJob)
{
    constexpr unsigned kJobs = 40;
    for (unsigned i = 1; i <= kJobs; ++i) {
        ASSERT_EQ(store->submit(submission(i, i, 1000 + i)), Store::SubmitResult::New);
    }
    // Each worker thread writes only its own slot, so the lists need no lock. The main thread
    // reads them only after both threads are joined.
    std::vector<std::string> taken[2];
    // open() gives each worker its own connection to the fixture's database, so the two compete
    // through the store rather than sharing one object.
    std::unique_ptr<Store> stores[2] = {open(), open()};
    std::thread workers[2];
    for (int w = 0; w < 2; ++w) {
        workers[w] = std::thread([&, w] {
            // All 40 jobs are taken at time 5000 with a 60 s lease, so none can expire and come
            // back. The loop ends once the queue runs dry.
            while (const auto job = stores[w]->takeJob(5000, 60000)) {
                taken[w].push_back(job->id);
            }
        });
    }
    for (std::thread& t : workers) {
        t.join();
    }
    std::set<std::string> all(taken[0].begin(), taken[0].end());
    all.insert(taken[1].begin(), taken[1].end());
    // The union holding 40 ids shows no job was lost, and the total of 40 shows no job was handed
    // out twice.
    EXPECT_EQ(all.size(), kJobs);
    EXPECT_EQ(taken[0].size() + taken[1].size(), kJobs);
}

TEST_P(StoreConformance, TheTopIsBestFirstPerRulesAndCanBeLiveOnly)
{
    // id: score, received, live
    store->submit(submission(1, 500, 1000));
    store->submit(submission(2, 900, 1001, kKeyA, "AAAA", kRules, true));
    store->submit(submission(3, 500, 999, kKeyA, "AAAA", kRules, true)); // ties 1, received earlier
    store->submit(submission(4, 700, 1002));
    store->submit(submission(5, 9999, 1003, kKeyA, "AAAA", kOldRules)); // another season
    store->submit(submission(6, 8000, 1004));                           // stays pending
    // Five takes prove five entries. Entry 6 arrived last and is never proven by these takes, so
    // it cannot appear in the table.
    for (int i = 0; i < 5; ++i) {
        const auto job = store->takeJob(2000, 60000);
        ASSERT_TRUE(job);
        store->recordVerdict(job->id, job->attempt, job->id == hex64(6) ? Verdict::Failed : Verdict::Proven,
                             "v", 2000);
    }
    const auto top = store->top(kRules, 10, false);
    // The table is score descending: 900, 700, then the two 500s with entry 3 first because it was
    // received at 999, before entry 1 at 1000. Entry 5 is excluded because it is under other
    // rules.
    EXPECT_EQ(ids(top), (std::vector<std::string>{hex64(2), hex64(4), hex64(3), hex64(1)}));
    for (std::size_t i = 0; i < top.size(); ++i) {
        EXPECT_EQ(top[i].rank, static_cast<std::int64_t>(i + 1));
    }
    EXPECT_EQ(top[0].score, 900u);
    EXPECT_TRUE(top[0].live);
    EXPECT_EQ(ids(store->top(kRules, 2, false)), (std::vector<std::string>{hex64(2), hex64(4)}));
    // The live-only table ranks entries among the live ones alone, so 3 is second there. Its entry
    // still reports the full table's rank, 3.
    const auto live = store->top(kRules, 10, true);
    EXPECT_EQ(ids(live), (std::vector<std::string>{hex64(2), hex64(3)}));
    EXPECT_EQ(live[1].rank, 2);
    EXPECT_EQ(ids(store->top(kOldRules, 10, false)), (std::vector<std::string>{hex64(5)}));
    EXPECT_TRUE(store->top(0x11111111, 10, false).empty());
    EXPECT_EQ(store->entry(hex64(3))->rank, 3);
}

TEST_P(StoreConformance, AroundGivesTheNeighboursInItsSeason)
{
    for (unsigned i = 1; i <= 7; ++i) {
        // Proving right after each submission keeps exactly one job queued, so `prove` always
        // proves this entry. Scores of 100·i make entry 7 rank 1 and entry 1 rank 7.
        store->submit(submission(i, 100 * i, 1000 + i)); // 7 is best
        prove(*store, 2000);
    }
    store->submit(submission(8, 50, 1008, kKeyA, "AAAA", kOldRules));
    prove(*store, 2000);
    // around(id, n) gives up to n entries on each side, best first. Entry 4 has rank 4, so ranks 2
    // through 6 come back.
    EXPECT_EQ(ids(store->around(hex64(4), 2)),
              (std::vector<std::string>{hex64(6), hex64(5), hex64(4), hex64(3), hex64(2)}));
    const auto atTop = store->around(hex64(7), 2);
    // At either end the window is cut rather than shifted: the top entry gets only the two below
    // it, and the last entry gets only the one above.
    EXPECT_EQ(ids(atTop), (std::vector<std::string>{hex64(7), hex64(6), hex64(5)}));
    EXPECT_EQ(atTop[0].rank, 1);
    EXPECT_EQ(ids(store->around(hex64(1), 1)), (std::vector<std::string>{hex64(2), hex64(1)}));
    EXPECT_EQ(store->around(hex64(1), 1)[1].rank, 7);
    // The entry under the old rules is alone in its season, so it has no neighbours. An unknown id
    // gives an empty list.
    EXPECT_EQ(ids(store->around(hex64(8), 3)), (std::vector<std::string>{hex64(8)}));
    EXPECT_TRUE(store->around(hex64(99), 3).empty());
}

TEST_P(StoreConformance, ByTagListsAPlayersShownEntries)
{
    store->submit(submission(1, 100, 1000, kKeyA, "AAAA", kOldRules));
    store->submit(submission(2, 300, 2000, kKeyB, "BBBB"));
    store->submit(submission(3, 200, 2001, kKeyA, "AAAA"));
    store->submit(submission(4, 400, 2002, kKeyA, "AAAA"));
    store->submit(submission(5, 900, 2003, kKeyA, "AAAA")); // refuted
    // Six is never reached, so all five submissions are decided. Only entry 5 is refuted.
    for (int i = 0; i < 5; ++i) {
        const auto job = store->takeJob(3000, 60000);
        store->recordVerdict(job->id, job->attempt, job->id == hex64(5) ? Verdict::Refuted : Verdict::Proven,
                             "v", 3000);
    }
    const auto mine = store->byTag("AAAA");
    // byTag leaves out key B's entry, which is under another tag, and refuted entry 5.
    EXPECT_EQ(ids(mine), (std::vector<std::string>{hex64(4), hex64(3), hex64(1)}));
    // Each rank is within the entry's own season. Entry 3 is third because key B's 300 sits
    // between 400 and 200, and entry 1 is first in the old season.
    EXPECT_EQ(mine[0].rank, 1);
    EXPECT_EQ(mine[1].rank, 3);
    EXPECT_EQ(mine[2].rank, 1);
    EXPECT_TRUE(store->byTag("ZZZZ").empty());
}

TEST_P(StoreConformance, ASeasonPerRulesNewestFirst)
{
    EXPECT_TRUE(store->seasons().empty());
    store->submit(submission(1, 100, 1000, kKeyA, "AAAA", kOldRules));
    store->submit(submission(2, 100, 1500, kKeyA, "AAAA", kOldRules));
    store->submit(submission(3, 100, 2000));
    store->submit(submission(4, 100, 2500));
    // Jobs come out in arrival order, so these three proofs cover entries 1, 2 and 3.
    prove(*store, 3000); // 1
    prove(*store, 3000); // 2
    prove(*store, 3000); // 3; 4 stays pending
    const auto seasons = store->seasons();
    ASSERT_EQ(seasons.size(), 2u);
    EXPECT_EQ(seasons[0].rules, kRules);
    // A season's span covers every submission under its rules, including pending entry 4 at 2500,
    // while its count covers only proven entries, here 1.
    EXPECT_EQ(seasons[0].first, 2000);
    EXPECT_EQ(seasons[0].last, 2500);
    EXPECT_EQ(seasons[0].entries, 1);
    EXPECT_EQ(seasons[1].rules, kOldRules);
    EXPECT_EQ(seasons[1].first, 1000);
    EXPECT_EQ(seasons[1].last, 1500);
    EXPECT_EQ(seasons[1].entries, 2);
}

TEST_P(StoreConformance, APlayerDeletesOnlyOwnEntries)
{
    store->submit(submission(1, 100, 1000, kKeyA, "AAAA"));
    prove(*store, 2000);
    store->submit(submission(2, 200, 1001, kKeyA, "AAAA")); // still queued
    // The first two refusals change nothing, and the proven entry is still in the table.
    EXPECT_EQ(store->deleteEntry(hex64(1), kKeyB), Store::DeleteResult::NotYours);
    EXPECT_EQ(store->deleteEntry(hex64(9), kKeyA), Store::DeleteResult::NotFound);
    EXPECT_EQ(store->top(kRules, 10, false).size(), 1u);
    EXPECT_EQ(store->deleteEntry(hex64(1), kKeyA), Store::DeleteResult::Deleted);
    // Deleting again gives NotFound, so a deleted entry counts as gone for deletion. It can still
    // be read with its flag set, rank 0, and its replay gone.
    EXPECT_EQ(store->deleteEntry(hex64(1), kKeyA), Store::DeleteResult::NotFound);
    EXPECT_TRUE(store->top(kRules, 10, false).empty());
    EXPECT_FALSE(store->replay(hex64(1)));
    const auto gone = store->entry(hex64(1));
    ASSERT_TRUE(gone);
    EXPECT_TRUE(gone->deleted);
    EXPECT_EQ(gone->rank, 0);
    // The id is still known, so resubmitting the same bytes gives Existing and does not bring the
    // entry back.
    EXPECT_EQ(store->submit(submission(1, 100, 5000, kKeyA, "AAAA")), Store::SubmitResult::Existing);
    EXPECT_TRUE(store->entry(hex64(1))->deleted);
    // A queued one leaves the queue.
    EXPECT_EQ(store->deleteEntry(hex64(2), kKeyA), Store::DeleteResult::Deleted);
    EXPECT_EQ(store->queueDepth(), 0);
    EXPECT_FALSE(store->takeJob(9000, 1000));
}

TEST_P(StoreConformance, HidingIsLoggedAndUndone)
{
    store->submit(submission(1, 100, 1000));
    store->submit(submission(2, 200, 1001));
    prove(*store, 2000);
    prove(*store, 2000);
    // Hiding an unknown id fails and writes no audit record. An empty id asks auditLog for every
    // record.
    EXPECT_FALSE(store->hide(hex64(9), "no such entry", "mod", 3000));
    EXPECT_TRUE(store->auditLog("").empty());
    // A hidden entry keeps its Proven state and its replay. It leaves the table, its neighbours
    // and its season's count, and the entries below move up a rank.
    EXPECT_TRUE(store->hide(hex64(2), "offensive name", "mod", 3000));
    EXPECT_EQ(ids(store->top(kRules, 10, false)), (std::vector<std::string>{hex64(1)}));
    EXPECT_EQ(store->top(kRules, 10, false)[0].rank, 1);
    const auto hidden = store->entry(hex64(2));
    EXPECT_TRUE(hidden->hidden);
    EXPECT_EQ(hidden->hiddenReason, "offensive name");
    EXPECT_EQ(hidden->state, EntryState::Proven);
    EXPECT_EQ(hidden->rank, 0);
    EXPECT_TRUE(store->around(hex64(2), 3).empty());
    EXPECT_TRUE(store->replay(hex64(2)));
    EXPECT_EQ(store->seasons()[0].entries, 1);

    EXPECT_TRUE(store->unhide(hex64(2), "name was fine", "mod2", 4000));
    EXPECT_EQ(ids(store->top(kRules, 10, false)), (std::vector<std::string>{hex64(2), hex64(1)}));
    EXPECT_FALSE(store->entry(hex64(2))->hidden);
    // The log for one entry lists its actions in the order they were taken, each with its reason,
    // its moderator and its time.
    const auto log = store->auditLog(hex64(2));
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].action, "hide");
    EXPECT_EQ(log[0].reason, "offensive name");
    EXPECT_EQ(log[0].by, "mod");
    EXPECT_EQ(log[0].at, 3000);
    EXPECT_EQ(log[1].action, "unhide");
    EXPECT_EQ(log[1].by, "mod2");
    EXPECT_EQ(store->auditLog("").size(), 2u);
    EXPECT_TRUE(store->auditLog(hex64(1)).empty());
}

TEST_P(StoreConformance, TextIsStoredAsDataNotAsSql)
{
    const std::string reason = "'); DROP TABLE entries; -- \"quoted\" \xc3\xa9";
    store->submit(submission(1, 100, 1000));
    prove(*store, 2000);
    // The reason and the moderator name both contain quotes, and they must come back exactly as
    // sent.
    EXPECT_TRUE(store->hide(hex64(1), reason, "o'brien", 3000));
    EXPECT_EQ(store->entry(hex64(1))->hiddenReason, reason);
    EXPECT_EQ(store->auditLog(hex64(1))[0].by, "o'brien");
    store->putTicket("real", 5);
    Submission s = submission(2, 100, 1000);
    // No stored ticket matches this text, so the judge sees no time and the entry is not live.
    s.ticket = "' OR '1'='1";
    s.judgeLive = [](std::optional<UnixMillis> issued) { return issued.has_value(); };
    store->submit(s);
    EXPECT_FALSE(store->entry(hex64(2))->live);
    // Dropping before 6 removes one ticket, which shows the "real" ticket survived the odd ticket
    // text.
    EXPECT_EQ(store->dropTicketsBefore(6), 1); // the real one is still there
    EXPECT_TRUE(store->byTag("' OR 1=1 --").empty());
}

// The ranks and the season's size, kept as entries change, agree with the table itself after
// every kind of change, ties included.
TEST_P(StoreConformance, RanksAndSeasonSizesFollowEveryChange)
{
    // Checks every rank the store keeps against the table's own order: the rank in top, the rank
    // from entry, and the window from around. It also checks that the season's count equals the
    // table size.
    const auto check = [this](const char* after) {
        const auto table = store->top(kRules, 100, false);
        for (std::size_t i = 0; i < table.size(); ++i) {
            EXPECT_EQ(table[i].rank, static_cast<std::int64_t>(i + 1)) << after;
            EXPECT_EQ(store->entry(table[i].id)->rank, static_cast<std::int64_t>(i + 1)) << after << " " << i;
            // Its neighbours are the table's, two on each side where there are two, with their ranks.
            const auto near = store->around(table[i].id, 2);
            // From and to give the table slice around should return. At i = 0 that is 0 to 3, the
            // entry and the two below it. At i = 4 of 6 it is 2 to 6.
            const std::size_t from = i < 2 ? 0 : i - 2;
            const std::size_t to = std::min(table.size(), i + 3);
            ASSERT_EQ(near.size(), to - from) << after << " " << i;
            for (std::size_t k = 0; k < near.size(); ++k) {
                EXPECT_EQ(near[k].id, table[from + k].id) << after << " " << i << " " << k;
                EXPECT_EQ(near[k].rank, static_cast<std::int64_t>(from + k + 1))
                    << after << " " << i << " " << k;
            }
        }
        // The count stays -1 when no season is listed for kRules, which fails even against an
        // empty table. So a pending entry alone must already list its season, with 0 entries.
        std::int64_t size = -1;
        for (const Season& s : store->seasons()) {
            if (s.rules == kRules) {
                size = s.entries;
            }
        }
        EXPECT_EQ(size, static_cast<std::int64_t>(table.size())) << after;
    };
    // Scores in three bands of 1024 (a rank counts whole bands above and scores within its own),
    // with ties: 2100, 2047, 1024 three times (two at one arrival time), 1023; one in an older season.
    const struct {
        unsigned n;
        std::uint32_t score;
        UnixMillis received;
    } games[] = {{1, 1024, 1000}, {2, 2100, 1001}, {3, 1024, 1002},
                 {4, 1023, 1003}, {5, 1024, 1000}, {6, 2047, 1004}};
    // A proven entry in another season from the start shows that ranks and counts are kept per
    // rules.
    store->submit(submission(9, 250, 900, kKeyA, "AAAA", kOldRules));
    prove(*store, 1500);
    // Each game is checked both while pending, when it must not be counted, and after its proof,
    // when it must be.
    for (const auto& g : games) {
        store->submit(submission(g.n, g.score, g.received));
        check("a pending entry");
        prove(*store, 2000);
        check("a proof");
    }
    ASSERT_EQ(store->top(kRules, 100, false).size(), 6u);
    EXPECT_TRUE(store->hide(hex64(5), "a reason", "mod", 3000));
    check("hiding");
    // Hiding an entry that is already hidden still succeeds, and the counts must not change twice.
    EXPECT_TRUE(store->hide(hex64(5), "again", "mod", 3001));
    check("hiding again");
    EXPECT_TRUE(store->unhide(hex64(5), "fine", "mod", 3002));
    check("unhiding");
    EXPECT_EQ(store->deleteEntry(hex64(3), kKeyA), Store::DeleteResult::Deleted);
    check("deleting");
    store->hide(hex64(3), "deleted and hidden", "mod", 3003);
    check("hiding a deleted one");
    // 2100, 2047; the two 1024s that came at the same moment, by id; 1023.
    EXPECT_EQ(ids(store->top(kRules, 100, false)),
              (std::vector<std::string>{hex64(2), hex64(6), hex64(1), hex64(5), hex64(4)}));
    EXPECT_EQ(store->entry(hex64(5))->rank, 4);
    // Entries 1 and 5 both arrived at 1000, so the id breaks the tie and entry 5 is fourth. Entry
    // 3 stays out even after it is hidden as well.
    EXPECT_EQ(store->entry(hex64(9))->rank, 1); // alone in its season
}
