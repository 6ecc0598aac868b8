#include "VerifierChild.h"
#include "verifier/ShutOff.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
std::vector<std::uint8_t> fixture()
{
    std::ifstream in(HELIXIR_SOURCE_DIR "/fuzz/seeds/game.hxr", std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::uint8_t> ask(const std::string& what)
{
    return std::vector<std::uint8_t>(what.begin(), what.end());
}

VerifierLimits quick()
{
    VerifierLimits limits;
    limits.wallMillis = 3000;
    limits.cpuSeconds = 2;
    return limits;
}
} // namespace

TEST(VerifierChild, TheGamesVerifierProvesRefutesAndRefuses)
{
    std::vector<std::uint8_t> game = fixture();
    ASSERT_FALSE(game.empty());
    // One serving process answers all three, a child each.
    Verifier verifier(HELIXIR_VERIFIER, VerifierLimits{});
    VerifierOutcome o = verifier.run(game);
    const int server = verifier.serverProcess();
    ASSERT_GT(server, 0);
    EXPECT_EQ(o.kind, VerifierOutcome::Proven) << o.sentence;
    EXPECT_EQ(o.character, 1);
    EXPECT_EQ(o.frames, 1041u);
    EXPECT_EQ(o.score, 795u);
    EXPECT_EQ(o.sentence, "Verified: the recorded score 795 is the score the game reaches.");

    // One control state changed in the middle of the recorded input (its checksum made right).
    std::vector<std::uint8_t> changed = game;
    changed[11] = 0x1c; // the score claimed: 796 (0x31c) instead of 795
    changed[12] = 0x03;
    std::uint32_t crc = 0;
    {
        // zlib's CRC-32, as the file keeps it
        std::uint32_t c = 0xffffffffu;
        for (std::size_t i = 0; i + 4 < changed.size(); ++i) {
            c ^= changed[i];
            for (int k = 0; k < 8; ++k) {
                c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
            }
        }
        crc = ~c;
    }
    for (int i = 0; i < 4; ++i) {
        changed[changed.size() - 4 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(crc >> (8 * i));
    }
    o = verifier.run(changed);
    EXPECT_EQ(o.kind, VerifierOutcome::Refuted) << o.sentence;
    EXPECT_EQ(o.score, 795u);

    o = verifier.run({'n', 'o', 'p', 'e'});
    EXPECT_EQ(o.kind, VerifierOutcome::Refused);
    EXPECT_EQ(o.sentence, "not a Helixir replay");
    EXPECT_EQ(verifier.serverProcess(), server);
}

TEST(VerifierChild, ACrashATimeoutOrNonsenseIsNeverProven)
{
    const struct {
        const char* what;
        const char* ask;
        const char* sentence;
    } cases[] = {
        {"runs over its wall-clock time", "sleep", "The verifier ran over its time."},
        {"spins past its CPU time", "spin", "The verifier ran over its time."},
        {"crashes", "crash", "The verifier crashed (signal 11)."},
        {"fails", "exit 3", "The verifier failed (exit status 3)."},
        {"says proven, then nothing more", "half", "The verifier failed (exit status 0)."},
        {"says something else", "more", "The verifier failed (exit status 0)."},
        {"says a character that is none", "character 7", "The verifier failed (exit status 0)."},
    };
    // A child that goes wrong leaves its serving process as it was.
    Verifier verifier(HELIXIR_VERIFIER_STAND_IN, quick());
    ASSERT_EQ(verifier.run(ask("fine")).kind, VerifierOutcome::Proven);
    const int server = verifier.serverProcess();
    for (const auto& c : cases) {
        const VerifierOutcome o = verifier.run(ask(c.ask));
        EXPECT_EQ(o.kind, VerifierOutcome::Failed) << c.what;
        EXPECT_EQ(o.sentence, c.sentence) << c.what;
        EXPECT_LT(o.seconds, 10) << c.what;
        EXPECT_EQ(verifier.serverProcess(), server) << c.what;
    }
    // The stand-in's answer, well formed, is taken: the parsing above is what refused the others.
    EXPECT_EQ(verifier.run(ask("fine")).kind, VerifierOutcome::Proven);
}

TEST(VerifierChild, AServingProcessThatDiesIsStartedAgain)
{
    Verifier verifier(HELIXIR_VERIFIER_STAND_IN, quick());
    ASSERT_EQ(verifier.run(ask("fine")).kind, VerifierOutcome::Proven);
    // Killed between two replays: the next replay is given to a new one.
    const int first = verifier.serverProcess();
    ASSERT_EQ(kill(first, SIGKILL), 0);
    VerifierOutcome o = verifier.run(ask("fine"));
    EXPECT_EQ(o.kind, VerifierOutcome::Proven) << o.sentence;
    const int second = verifier.serverProcess();
    EXPECT_GT(second, 0);
    EXPECT_NE(second, first);
    // Killed while its child judges: that replay fails (the worker tries it again), the next is
    // judged by a new one.
    o = verifier.run(ask("die"));
    EXPECT_EQ(o.kind, VerifierOutcome::Failed);
    EXPECT_EQ(o.sentence, "The verifier stopped answering.");
    EXPECT_LT(o.seconds, 10);
    o = verifier.run(ask("fine"));
    EXPECT_EQ(o.kind, VerifierOutcome::Proven) << o.sentence;
    EXPECT_NE(verifier.serverProcess(), second);
    // No program there: failed, with the reason.
    Verifier missing("/nonexistent/helixir-verifier", quick());
    o = missing.run(ask("fine"));
    EXPECT_EQ(o.kind, VerifierOutcome::Failed);
}

TEST(VerifierChild, TheChildGetsAnEmptyFolderAMinimalEnvironmentAndItsLimits)
{
    // A descriptor of the service that is not marked close-on-exec must not reach the child.
    const int leaked = fcntl(STDERR_FILENO, F_DUPFD, 50);
    ASSERT_EQ(leaked, 50);
    const VerifierOutcome o = runVerifier(HELIXIR_VERIFIER_STAND_IN, ask("probe"), quick());
    close(leaked);
    ASSERT_EQ(o.kind, VerifierOutcome::Refused) << o.sentence;
    // Nothing in its folder; only SDL's dummy drivers; no file may be written; its CPU seconds;
    // its standard three and the pipe of its answer, none of the service's descriptors.
    const std::string& s = o.sentence;
    EXPECT_EQ(s.substr(0, s.find('|')), "0");
    const std::string env = s.substr(s.find('|'), s.find('|', s.find('|') + 1) - s.find('|'));
    EXPECT_NE(env.find("SDL_VIDEODRIVER=dummy "), std::string::npos) << env;
    EXPECT_NE(env.find("SDL_AUDIODRIVER=dummy "), std::string::npos) << env;
    EXPECT_EQ(env.find("HOME="), std::string::npos) << env;
    EXPECT_EQ(env.find("PATH="), std::string::npos) << env;
    EXPECT_NE(s.find("|0|2|"), std::string::npos) << s;
    const std::string fds = " " + s.substr(s.rfind('|') + 1);
    EXPECT_EQ(fds.find(" 0 1 2 "), 0u) << fds;
    EXPECT_EQ(std::count(fds.begin(), fds.end(), ' '), 5) << fds; // four descriptors
    EXPECT_EQ(fds.find(" 50 "), std::string::npos) << fds;
}

TEST(VerifierShutOff, NoNetworkNoProgramNoWritingAfterwards)
{
    // The whole filter (a child judging a replay) and the serving process's (it may fork).
    for (const bool mayMakeChildren : {false, true}) {
        // In a child of the test, so the test itself stays free.
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            if (!shutOffFromTheWorld(mayMakeChildren)) {
                _exit(10);
            }
            errno = 0;
            if (socket(AF_INET, SOCK_STREAM, 0) >= 0 || errno != EPERM) {
                _exit(11);
            }
            if (socket(AF_INET6, SOCK_DGRAM, 0) >= 0 || socket(AF_UNIX, SOCK_STREAM, 0) >= 0) {
                _exit(12);
            }
            const pid_t grandchild = fork();
            if (grandchild == 0) {
                _exit(0);
            }
            if ((grandchild >= 0) != mayMakeChildren) {
                _exit(13);
            }
            if (grandchild > 0) {
                waitpid(grandchild, nullptr, 0);
            }
            if (open("/tmp/helixir-shut-off-probe", O_WRONLY | O_CREAT, 0600) >= 0 ||
                open("/tmp", O_RDWR | O_TMPFILE, 0600) >= 0) {
                _exit(14);
            }
            const int readable = open("/proc/self/status", O_RDONLY);
            if (readable < 0) {
                _exit(15);
            }
            close(readable);
            bool threadRan = false;
            std::thread([&threadRan] { threadRan = true; }).join();
            if (!threadRan) {
                _exit(16);
            }
            // /bin/false would end it with 1.
            char* const argv[] = {const_cast<char*>("/bin/false"), nullptr};
            execv("/bin/false", argv);
            _exit(0); // exec was refused, as it must be
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << (mayMakeChildren ? "may make children" : "the whole filter");
    }
}
