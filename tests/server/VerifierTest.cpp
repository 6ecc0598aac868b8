#include "VerifierChild.h"
#include "verifier/ShutOff.h"

#include <cerrno>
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

// A stand-in verifier: a shell script in a scratch folder.
class FakeVerifier
{
  public:
    explicit FakeVerifier(const std::string& body)
    {
        char pattern[] = "/tmp/helixir-fake-verifier-XXXXXX";
        dir = mkdtemp(pattern);
        path = dir + "/verifier";
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        chmod(path.c_str(), 0755);
    }
    ~FakeVerifier()
    {
        unlink(path.c_str());
        rmdir(dir.c_str());
    }
    std::string dir, path;
};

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
    VerifierOutcome o = runVerifier(HELIXIR_VERIFIER, game, VerifierLimits{});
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
    o = runVerifier(HELIXIR_VERIFIER, changed, VerifierLimits{});
    EXPECT_EQ(o.kind, VerifierOutcome::Refuted) << o.sentence;
    EXPECT_EQ(o.score, 795u);

    o = runVerifier(HELIXIR_VERIFIER, {'n', 'o', 'p', 'e'}, VerifierLimits{});
    EXPECT_EQ(o.kind, VerifierOutcome::Refused);
    EXPECT_EQ(o.sentence, "not a Helixir replay");
}

TEST(VerifierChild, ACrashATimeoutOrNonsenseIsNeverProven)
{
    const struct {
        const char* what;
        const char* script;
        const char* sentence;
    } cases[] = {
        {"runs over its wall-clock time", "exec /bin/sleep 30", "The verifier ran over its time."},
        {"spins past its CPU time", "while :; do :; done", "The verifier ran over its time."},
        {"crashes", "kill -SEGV $$", "The verifier crashed (signal 11)."},
        {"fails", "exit 3", "The verifier failed (exit status 3)."},
        {"says proven, then nothing more", "echo proven", "The verifier failed (exit status 0)."},
        {"says something else", "printf 'proven\\n1\\n1041\\n795\\nfine\\nand more\\n'",
         "The verifier failed (exit status 0)."},
        {"says a character that is none", "printf 'proven\\n7\\n1041\\n795\\nfine\\n'",
         "The verifier failed (exit status 0)."},
    };
    for (const auto& c : cases) {
        FakeVerifier fake(c.script);
        const VerifierOutcome o = runVerifier(fake.path, fixture(), quick());
        EXPECT_EQ(o.kind, VerifierOutcome::Failed) << c.what;
        EXPECT_EQ(o.sentence, c.sentence) << c.what;
        EXPECT_LT(o.seconds, 10) << c.what;
    }
    // The fake's answer, well formed, is taken: the parsing above is what refused the others.
    FakeVerifier fine("cat >/dev/null; printf 'proven\\n1\\n1041\\n795\\nfine\\n'");
    EXPECT_EQ(runVerifier(fine.path, fixture(), quick()).kind, VerifierOutcome::Proven);
}

TEST(VerifierChild, TheChildGetsAnEmptyFolderAMinimalEnvironmentAndItsLimits)
{
    FakeVerifier probe("cat >/dev/null\n"
                       "n=$(ls -A | wc -l); e=$(env | grep -v '^PWD=' | sort | tr '\\n' ' ')\n"
                       "f=$(ulimit -f); c=$(ulimit -t); d=$(ls /proc/$$/fd | tr '\\n' ' ')\n"
                       "printf 'refused\\n0\\n0\\n0\\n%s|%s|%s|%s|%s\\n' \"$n\" \"$e\" \"$f\" \"$c\" \"$d\"");
    // A descriptor of the service that is not marked close-on-exec must not reach the child.
    const int leaked = fcntl(STDERR_FILENO, F_DUPFD, 50);
    ASSERT_EQ(leaked, 50);
    const VerifierOutcome o = runVerifier(probe.path, fixture(), quick());
    close(leaked);
    ASSERT_EQ(o.kind, VerifierOutcome::Refused) << o.sentence;
    // Nothing in its folder; only SDL's dummy drivers (and the shell's own variables); no file
    // may be written; its CPU seconds; none of the service's descriptors.
    EXPECT_EQ(o.sentence.substr(0, o.sentence.find('|')), "0");
    EXPECT_NE(o.sentence.find("SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=dummy"), std::string::npos)
        << o.sentence;
    EXPECT_EQ(o.sentence.find("HOME="), std::string::npos) << o.sentence;
    EXPECT_NE(o.sentence.find("|0|2|"), std::string::npos) << o.sentence;
    const std::string fds = " " + o.sentence.substr(o.sentence.rfind('|') + 1);
    EXPECT_NE(fds.find(" 0 1 "), std::string::npos) << fds;
    EXPECT_EQ(fds.find(" 50 "), std::string::npos) << fds;
}

TEST(VerifierShutOff, NoNetworkNoProcessNoWritingAfterwards)
{
    // In a child of the test, so the test itself stays free.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (!shutOffFromTheWorld()) {
            _exit(10);
        }
        errno = 0;
        if (socket(AF_INET, SOCK_STREAM, 0) >= 0 || errno != EPERM) {
            _exit(11);
        }
        if (socket(AF_INET6, SOCK_DGRAM, 0) >= 0 || socket(AF_UNIX, SOCK_STREAM, 0) >= 0) {
            _exit(12);
        }
        if (fork() >= 0) {
            _exit(13);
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
        char* const argv[] = {const_cast<char*>("/bin/true"), nullptr};
        execv("/bin/true", argv);
        _exit(0); // exec was refused, as it must be
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
