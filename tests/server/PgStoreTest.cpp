#include "PgStore.h"

#include "PgTestCluster.h"
#include "StoreConformance.h"

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <future>
#include <limits>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <pqxx/pqxx>
#include <set>
#include <sstream>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using pgtest::submission;

namespace
{
// A new empty database for each test; each opener call is another connection pool on it.
StoreOpener freshPostgres()
{
    const std::string url = pgtest::freshDatabase();
    return [url] { return std::unique_ptr<Store>(std::make_unique<PgStore>(url)); };
}

// A child process that runs `body` and exits with its status; the parent's connections are left
// alone (the child opens its own and never returns into the test).
template <typename Body> pid_t child(Body body)
{
    const pid_t pid = fork();
    if (pid == 0) {
        int status = 1;
        try {
            status = body();
        } catch (...) {
            status = 100;
        }
        _exit(status);
    }
    return pid;
}

int exitStatus(pid_t pid)
{
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void writeLine(int fd, const std::string& line)
{
    const std::string text = line + "\n";
    if (write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        _exit(101);
}

// Everything a pipe gives until every writer closed it.
std::string readAll(int fd)
{
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(n));
    return text;
}

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        out.push_back(line);
    return out;
}

// Children wait at this gate until the parent opens it, so that they start at once.
struct Gate {
    int fds[2];
    Gate()
    {
        if (pipe(fds) != 0)
            throw std::runtime_error("pipe");
    }
    void wait() const
    {
        char c;
        close(fds[1]);
        if (read(fds[0], &c, 1) != 1)
            _exit(102);
    }
    void open(int children) const
    {
        const std::string go(static_cast<std::size_t>(children), 'g');
        if (write(fds[1], go.data(), go.size()) != static_cast<ssize_t>(go.size()))
            throw std::runtime_error("gate");
    }
};

int serverPort(const std::string& url)
{
    const std::size_t at = url.find('@');
    const std::size_t colon = url.find(':', at);
    return std::stoi(url.substr(colon + 1, url.find('/', colon) - colon - 1));
}

// A TCP relay between the store and PostgreSQL that can lose one COMMIT on purpose: the commit
// is either passed on and its answer thrown away (the server committed, the client never hears),
// or swallowed (the server never sees it); either way both connections are then closed, as a
// network or a server going away at that moment does.
class CommitDropper
{
  public:
    enum class Mode { PassNone, LoseAnswer, Swallow };

    explicit CommitDropper(int serverPort) : serverPort_(serverPort)
    {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            listen(listener_, 16) != 0 ||
            getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("cannot listen");
        port_ = ntohs(address.sin_port);
        acceptor_ = std::thread([this] { acceptLoop(); });
    }

    ~CommitDropper()
    {
        stopping_ = true;
        shutdown(listener_, SHUT_RDWR);
        acceptor_.join();
        std::lock_guard<std::mutex> hold(mutex_);
        for (std::thread& t : relays_)
            t.join();
        close(listener_);
    }

    int port() const { return port_; }
    void dropNextCommit(Mode mode) { mode_ = mode; }
    int commitsDropped() const { return dropped_; }

  private:
    void acceptLoop()
    {
        for (;;) {
            const int client = accept(listener_, nullptr, nullptr);
            if (client < 0)
                return;
            std::lock_guard<std::mutex> hold(mutex_);
            relays_.emplace_back([this, client] { relay(client); });
        }
    }

    static bool sendAll(int fd, const char* data, std::size_t size)
    {
        while (size > 0) {
            const ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            data += n;
            size -= static_cast<std::size_t>(n);
        }
        return true;
    }

    static std::uint32_t length(const std::string& buffer, std::size_t at)
    {
        std::uint32_t n;
        std::memcpy(&n, buffer.data() + at, 4);
        return ntohl(n);
    }

    // Reads the server's answers until its ReadyForQuery, and drops them.
    static void swallowAnswer(int server)
    {
        std::string buffer;
        char chunk[4096];
        for (;;) {
            while (buffer.size() >= 5 && buffer.size() >= 1 + length(buffer, 1)) {
                const bool ready = buffer[0] == 'Z';
                buffer.erase(0, 1 + length(buffer, 1));
                if (ready)
                    return;
            }
            const ssize_t n = recv(server, chunk, sizeof chunk, 0);
            if (n <= 0)
                return;
            buffer.append(chunk, static_cast<std::size_t>(n));
        }
    }

    void relay(int client)
    {
        const int server = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(serverPort_));
        if (connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            close(client);
            close(server);
            return;
        }
        std::string fromClient; // not yet passed on: messages are passed whole
        bool started = false;   // the startup message (which has no type byte) went by
        char chunk[8192];
        while (!stopping_) {
            pollfd fds[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
            if (poll(fds, 2, 100) < 0)
                break;
            if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
                const ssize_t n = recv(server, chunk, sizeof chunk, 0);
                if (n <= 0 || !sendAll(client, chunk, static_cast<std::size_t>(n)))
                    break;
            }
            if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
                const ssize_t n = recv(client, chunk, sizeof chunk, 0);
                if (n <= 0)
                    break;
                fromClient.append(chunk, static_cast<std::size_t>(n));
                bool closing = false;
                for (;;) {
                    const std::size_t head = started ? 1 : 0;
                    if (fromClient.size() < head + 4 || fromClient.size() < head + length(fromClient, head))
                        break;
                    const std::size_t size = head + length(fromClient, head);
                    const bool commit =
                        started && fromClient[0] == 'Q' && fromClient.compare(5, 6, "COMMIT") == 0;
                    const Mode mode = commit ? mode_.exchange(Mode::PassNone) : Mode::PassNone;
                    if (mode != Mode::Swallow && !sendAll(server, fromClient.data(), size)) {
                        closing = true;
                        break;
                    }
                    fromClient.erase(0, size);
                    started = true;
                    if (mode != Mode::PassNone) {
                        if (mode == Mode::LoseAnswer)
                            swallowAnswer(server);
                        ++dropped_;
                        closing = true;
                        break;
                    }
                }
                if (closing)
                    break;
            }
        }
        close(client);
        close(server);
    }

    const int serverPort_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<Mode> mode_{Mode::PassNone};
    std::atomic<int> dropped_{0};
    std::thread acceptor_;
    std::mutex mutex_;
    std::vector<std::thread> relays_;
};
} // namespace

INSTANTIATE_TEST_SUITE_P(Postgres, StoreConformance,
                         ::testing::Values(StoreBackend{"postgres", freshPostgres}), storeBackendName);

// Two worker processes, each with its own connections, take and prove jobs at once: every job is
// taken by one of them only, and proven once.
TEST(PgStore, TwoProcessesTakingAtOnceNeverTakeTheSameJob)
{
    const std::string url = pgtest::freshDatabase();
    PgStore store(url);
    store.migrate();
    constexpr unsigned kJobs = 150;
    for (unsigned n = 1; n <= kJobs; ++n)
        ASSERT_EQ(store.submit(submission(n, n, 1000 + n)), Store::SubmitResult::New);

    Gate gate;
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    std::vector<pid_t> workers;
    for (int w = 0; w < 2; ++w) {
        workers.push_back(child([&] {
            close(out[0]);
            PgStore mine(url);
            mine.ping();
            gate.wait();
            while (const auto job = mine.takeJob(5000, 60000)) {
                const bool recorded =
                    mine.recordVerdict(job->id, job->attempt, Verdict::Proven, "Verified.", 5001);
                writeLine(out[1], job->id + (recorded ? " proven" : " lost"));
            }
            return 0;
        }));
    }
    close(out[1]);
    gate.open(2);
    const std::vector<std::string> taken = lines(readAll(out[0]));
    close(out[0]);
    for (pid_t pid : workers)
        EXPECT_EQ(exitStatus(pid), 0);

    std::set<std::string> distinct;
    for (const std::string& line : taken) {
        EXPECT_EQ(line.substr(65), "proven") << line;
        distinct.insert(line.substr(0, 64));
    }
    EXPECT_EQ(taken.size(), kJobs);
    EXPECT_EQ(distinct.size(), kJobs);
    EXPECT_EQ(store.queueDepth(), 0);
    EXPECT_EQ(store.top(0xfeedbeef, 100, false).size(), 100u);
}

// A worker killed (SIGKILL) while it verifies: its connection closes with it, its job stays held
// until the lease runs out, then another worker takes it; the dead one's verdict would not count.
TEST(PgStore, AWorkerKilledMidVerifyHandsItsJobOnAfterTheLease)
{
    const std::string url = pgtest::freshDatabase();
    PgStore store(url);
    store.migrate();
    store.submit(submission(1));
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t worker = child([&] {
        close(out[0]);
        PgStore mine(url);
        const auto job = mine.takeJob(10000, 30000);
        writeLine(out[1], job ? job->id + " " + std::to_string(job->attempt) : "none");
        pause(); // verifying, until killed
        return 0;
    });
    close(out[1]);
    char line[80] = {};
    ASSERT_GT(read(out[0], line, sizeof line - 1), 0);
    close(out[0]);
    EXPECT_EQ(std::string(line), submission(1).id + " 1\n");
    kill(worker, SIGKILL);
    EXPECT_EQ(exitStatus(worker), -1);

    EXPECT_FALSE(store.takeJob(39999, 30000)); // still held
    const auto again = store.takeJob(40001, 30000);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->id, submission(1).id);
    EXPECT_EQ(again->attempt, 2);
    EXPECT_EQ(again->replay, submission(1).replay);
    EXPECT_FALSE(store.recordVerdict(again->id, 1, Verdict::Proven, "from the dead", 40002));
    EXPECT_TRUE(store.recordVerdict(again->id, 2, Verdict::Proven, "Verified.", 40003));
    EXPECT_EQ(store.entry(again->id)->state, EntryState::Proven);
}

// A worker that dies while it is taking a job (its row locked, its transaction open) neither
// blocks the others, who take the next job at once, nor keeps the job: once its connection is
// gone the job is free.
TEST(PgStore, AJobLockedByADyingTakerIsSkippedThenFreed)
{
    const std::string url = pgtest::freshDatabase();
    PgStore store(url);
    store.migrate();
    store.submit(submission(1, 100, 1000));
    store.submit(submission(2, 100, 2000));
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t taker = child([&] {
        close(out[0]);
        pqxx::connection connection(url);
        pqxx::work tx(connection);
        tx.exec("SELECT id FROM jobs WHERE id = '" + submission(1).id + "' FOR UPDATE");
        writeLine(out[1], "locked");
        pause();
        return 0;
    });
    close(out[1]);
    char line[16] = {};
    ASSERT_GT(read(out[0], line, sizeof line - 1), 0);
    close(out[0]);

    auto next = std::async(std::launch::async, [&] { return store.takeJob(5000, 60000); });
    const bool answered = next.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    kill(taker, SIGKILL);
    exitStatus(taker);
    ASSERT_TRUE(answered) << "the take waited for the locked job";
    const auto second = next.get();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->id, submission(2).id);

    // The server ends the dead connection's transaction when it sees the socket close.
    std::optional<VerifyJob> first;
    for (int i = 0; i < 200 && !first; ++i) {
        first = store.takeJob(5000, 60000);
        if (!first)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    ASSERT_TRUE(first);
    EXPECT_EQ(first->id, submission(1).id);
    EXPECT_EQ(first->attempt, 1);
}

// Servers starting at once all migrate the same empty database: the schema is made once, and
// every one of them starts.
TEST(PgStore, ServersStartingAtOnceMakeTheSchemaOnce)
{
    const std::string url = pgtest::freshDatabase();
    Gate gate;
    std::vector<pid_t> servers;
    for (int i = 0; i < 4; ++i) {
        servers.push_back(child([&] {
            PgStore mine(url);
            mine.ping();
            gate.wait();
            return mine.migrate(); // the version found: 0 for the one that made it
        }));
    }
    gate.open(4);
    std::multiset<int> found;
    for (pid_t pid : servers)
        found.insert(exitStatus(pid));
    EXPECT_EQ(found,
              (std::multiset<int>{0, Store::kSchemaVersion, Store::kSchemaVersion, Store::kSchemaVersion}));
    EXPECT_EQ(PgStore(url).schemaVersion(), Store::kSchemaVersion);
}

TEST(PgStore, ADatabaseOfANewerSchemaIsRefusedAndLeftAlone)
{
    const std::string url = pgtest::freshDatabase();
    PgStore(url).migrate();
    pgtest::execute(url, "UPDATE schema_version SET version = 99");
    PgStore store(url);
    EXPECT_THROW(store.migrate(), StoreError);
    EXPECT_EQ(store.schemaVersion(), 99);
}

// A table made before the shown entries were counted (schema 1) gets its counts from the
// entries it holds.
TEST(PgStore, ATableOfTheFirstSchemaIsCountedWhenMigrated)
{
    const std::string url = pgtest::freshDatabase();
    {
        PgStore store(url);
        store.migrate();
        for (unsigned n = 1; n <= 3; ++n) {
            // The first two a band of scores above the third.
            ASSERT_EQ(store.submit(submission(n, n == 3 ? 50 : 2000, 1000 + n)), Store::SubmitResult::New);
            const auto job = store.takeJob(2000, 1000);
            ASSERT_TRUE(job);
            store.recordVerdict(job->id, job->attempt, Verdict::Proven, "Verified.", 2000);
        }
    }
    // Back to the first schema, with its entries.
    pgtest::execute(url, "DROP TRIGGER entries_count_shown ON entries; DROP FUNCTION entries_count_shown();"
                         "DROP TABLE seasons; DROP TABLE shown_scores; DROP TABLE shown_bands;"
                         "UPDATE schema_version SET version = 1");
    PgStore store(url);
    EXPECT_EQ(store.migrate(), 1);
    const auto seasons = store.seasons();
    ASSERT_EQ(seasons.size(), 1u);
    EXPECT_EQ(seasons[0].entries, 3);
    EXPECT_EQ(seasons[0].first, 1001);
    EXPECT_EQ(seasons[0].last, 1003);
    EXPECT_EQ(store.entry(submission(3).id)->rank, 3);
    EXPECT_EQ(store.entry(submission(2).id)->rank, 2);
}

// Nothing listens: every call throws StoreError once its time to retry is over, and ping says no.
TEST(PgStore, ADatabaseThatCannotBeReachedThrowsStoreError)
{
    PgStore::Options options;
    options.retryMillis = 300;
    PgStore store("postgresql://helixir@127.0.0.1:1/helixir", options);
    EXPECT_FALSE(store.ping());
    EXPECT_THROW(store.migrate(), StoreError);
    EXPECT_THROW(store.submit(submission(1)), StoreError);
    EXPECT_THROW(store.top(1, 10, false), StoreError);
}

// The connection breaks during a commit. When the server had committed, the call returns what it
// did (it is not run a second time: the ticket was taken, the audit record written once); when
// the commit never reached it, the call runs again on a new connection. Never an error for a
// write that happened, never success for one that did not.
TEST(PgStore, ACommitWhoseAnswerIsLostIsLookedUpNotGuessed)
{
    const std::string url = pgtest::freshDatabase();
    PgStore(url).migrate();
    CommitDropper dropper(serverPort(url));
    PgStore store(pgtest::throughPort(url, dropper.port()));
    int dropped = 0;

    struct Case {
        const char* what;
        CommitDropper::Mode mode;
    };
    for (const Case& c : {Case{"committed, answer lost", CommitDropper::Mode::LoseAnswer},
                          Case{"never committed", CommitDropper::Mode::Swallow}}) {
        SCOPED_TRACE(c.what);
        const unsigned n = c.mode == CommitDropper::Mode::LoseAnswer ? 1 : 2;
        Submission s = submission(n, 100, 1000 * n);
        s.ticket = "ticket" + std::to_string(n);
        store.putTicket(s.ticket, 777);
        std::optional<UnixMillis> judged;
        s.judgeLive = [&](std::optional<UnixMillis> issued) {
            judged = issued;
            return issued.has_value();
        };

        dropper.dropNextCommit(c.mode);
        EXPECT_EQ(store.submit(s), Store::SubmitResult::New);
        EXPECT_EQ(dropper.commitsDropped(), ++dropped);
        EXPECT_EQ(store.queueDepth(), 1);
        EXPECT_EQ(store.replay(s.id), std::optional<std::vector<std::uint8_t>>(s.replay));
        // The ticket was taken once, with the entry: run again, the transaction found it still there.
        EXPECT_EQ(judged, std::optional<UnixMillis>(777));
        EXPECT_TRUE(store.entry(s.id)->live);
        EXPECT_EQ(store.dropTicketsBefore(std::numeric_limits<UnixMillis>::max()), 0);

        const auto job = store.takeJob(100000, 60000);
        ASSERT_TRUE(job);
        dropper.dropNextCommit(c.mode);
        EXPECT_TRUE(store.recordVerdict(job->id, job->attempt, Verdict::Proven, "Verified.", 100001));
        EXPECT_EQ(dropper.commitsDropped(), ++dropped);
        EXPECT_EQ(store.entry(job->id)->state, EntryState::Proven);

        dropper.dropNextCommit(c.mode);
        EXPECT_TRUE(store.hide(s.id, "a look", "mod", 100002));
        EXPECT_EQ(dropper.commitsDropped(), ++dropped);
        EXPECT_EQ(store.auditLog(s.id).size(), 1u);
    }
}
