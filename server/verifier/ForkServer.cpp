/*
 * Runs the verifier's serving loop: serveReplays reads length-prefixed replays, hands each to
 * judgeOne, and writes back a length-prefixed status line followed by the child's answer. judgeOne
 * forks one child per replay. The child runs judgeInChild, which points its standard streams at
 * the shared /dev/null descriptor, sets a CPU limit, installs the full filter and writes the
 * judge's text down a pipe. The parent collects that pipe until end-of-file or the wall-clock
 * deadline, then reaps or kills the child. The /dev/null descriptor is opened once, before the
 * server's own filter, and every child reuses it.
 */
#include "verifier/ForkServer.h"

#include "verifier/ShutOff.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
using Clock = std::chrono::steady_clock;

// Loops until all size bytes arrive, retrying reads cut short by a signal; end of input or an
// error before that gives false, so a frame cut off part-way counts as broken.
bool readAll(int fd, void* data, std::size_t size)
{
    auto* at = static_cast<std::uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = read(fd, at, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        at += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool writeAll(int fd, const void* data, std::size_t size)
{
    const auto* at = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = write(fd, at, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        at += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Byte 0 is the lowest: {1, 2, 0, 0} gives 1 + 2·256 = 513.
std::uint32_t littleEndian(const std::uint8_t b[4])
{
    return std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
           std::uint32_t(b[3]) << 24;
}

// The child: its limits, the filter, the judgement, the answer; nothing returns from here.
[[noreturn]] void judgeInChild(const std::vector<std::uint8_t>& replay, int answer, pid_t server, int devNull,
                               const ChildLimits& limits, ReplayJudge judge)
{
    // Killed with the server, whatever ends it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The death signal is armed only from here on; if the server died between fork and prctl, the
    // child is already orphaned and exits 126 rather than judging unwatched.
    if (getppid() != server) {
        _exit(126);
    }
    // The server's channel is not the child's: its standard input and output go to /dev/null.
    if (dup2(devNull, STDIN_FILENO) < 0 || dup2(devNull, STDOUT_FILENO) < 0) {
        _exit(127);
    }
    close(devNull);
    // Soft limit at cpuSeconds, hard limit one second later: on Linux the soft one sends SIGXCPU
    // and the hard one SIGKILL, so a child that catches the first still ends.
    const rlimit cpu{limits.cpuSeconds, limits.cpuSeconds + 1};
    if (setrlimit(RLIMIT_CPU, &cpu) != 0 || !shutOffFromTheWorld(false)) {
        _exit(127);
    }
    const std::string text = judge(replay);
    _exit(writeAll(answer, text.data(), text.size()) ? 0 : 127);
}

// Forks a child for one replay and waits for its answer, its end or its deadline.
std::string judgeOne(const std::vector<std::uint8_t>& replay, int devNull, const ChildLimits& limits,
                     ReplayJudge judge, bool& failed)
{
    int answer[2];
    if (pipe2(answer, O_CLOEXEC) != 0) {
        failed = true;
        return {};
    }
    const pid_t server = getpid();
    // Taken before fork, so the time spent forking counts against wallMillis.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(limits.wallMillis);
    const pid_t child = fork();
    if (child == 0) {
        close(answer[0]);
        judgeInChild(replay, answer[1], server, devNull, limits, judge);
    }
    // The parent drops its write end, or the pipe would never reach end-of-file when the child
    // exits.
    close(answer[1]);
    if (child < 0) {
        close(answer[0]);
        failed = true;
        return {};
    }
    std::string text;
    bool timedOut = false;
    // Once kServeMaxAnswer is reached, reads go on but are dropped, so a child that writes more is
    // not left blocked on a full pipe.
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            timedOut = true;
            break;
        }
        pollfd in{answer[0], POLLIN, 0};
        const int ready = poll(&in, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready < 0) {
            break;
        }
        // poll timed out: the next pass finds no time left and marks the timeout.
        if (ready == 0) {
            continue;
        }
        char buffer[4096];
        const ssize_t n = read(answer[0], buffer, sizeof buffer);
        if (n > 0) {
            if (text.size() < kServeMaxAnswer) {
                text.append(buffer, static_cast<std::size_t>(n));
            }
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    close(answer[0]);
    int status = 0;
    // Reaps without blocking, checking every millisecond until the deadline; a child still running
    // then is killed and reaped with a blocking wait, so none is left unreaped.
    for (;;) {
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) {
            break;
        }
        if (done < 0 && errno != EINTR) {
            // -1 marks an unknown end, which is reported below as "exit 255".
            status = -1;
            break;
        }
        if (timedOut || Clock::now() >= deadline) {
            timedOut = true;
            kill(child, SIGKILL);
            while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
            break;
        }
        usleep(1000);
    }
    // The last read can overshoot by less than one buffer; this cut holds the answer to
    // kServeMaxAnswer.
    if (text.size() > kServeMaxAnswer) {
        text.resize(kServeMaxAnswer);
    }
    // A timeout takes precedence over the signal that ended the child, so a child killed at its
    // deadline answers "timeout", not "signal 9".
    if (timedOut) {
        return "timeout\n" + text;
    }
    if (status != -1 && WIFSIGNALED(status)) {
        return "signal " + std::to_string(WTERMSIG(status)) + "\n" + text;
    }
    return "exit " + std::to_string(status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : 255) + "\n" +
           text;
}
} // namespace

bool serveArguments(int argc, char** argv, ChildLimits& limits)
{
    if (argc != 4 || std::strcmp(argv[1], "--serve") != 0) {
        return false;
    }
    const auto number = [](const char* s, unsigned long& value) {
        char* end = nullptr;
        errno = 0;
        value = std::strtoul(s, &end, 10);
        // The first-character test refuses the leading spaces and sign that strtoul would accept:
        // "30" passes, "+30", "0" and "30s" do not.
        return *s >= '0' && *s <= '9' && *end == '\0' && errno == 0 && value > 0 && value <= 86400000;
    };
    unsigned long cpu = 0, wall = 0;
    if (!number(argv[2], cpu) || !number(argv[3], wall)) {
        return false;
    }
    limits.cpuSeconds = static_cast<unsigned>(cpu);
    limits.wallMillis = static_cast<unsigned>(wall);
    return true;
}

int serveReplays(int in, int out, const ChildLimits& limits, ReplayJudge judge)
{
    // (It dies with the service that started it: the service sets that before the exec.)
    std::signal(SIGPIPE, SIG_IGN);
    // Opened before the filter below forbids opening anything to write.
    const int devNull = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (devNull < 0 || !shutOffFromTheWorld(true)) {
        return 2;
    }
    for (;;) {
        std::uint8_t length[4];
        ssize_t first = 0;
        do {
            first = read(in, length, 1);
        } while (first < 0 && errno == EINTR);
        // The first byte is read alone so that end of input between frames ends the server with 0,
        // while end of input inside a frame returns 2.
        if (first == 0) {
            return 0; // the service closed the channel
        }
        if (first != 1 || !readAll(in, length + 1, 3)) {
            return 2;
        }
        const std::uint32_t size = littleEndian(length);
        // Checked before allocating; a length of 0 is still judged.
        if (size > kServeMaxReplay) {
            return 2;
        }
        std::vector<std::uint8_t> replay(size);
        if (!readAll(in, replay.data(), size)) {
            return 2;
        }
        bool failed = false;
        const std::string text = judgeOne(replay, devNull, limits, judge, failed);
        // Only a failed pipe or fork sets this; a crashed or timed-out child still yields an
        // answer.
        if (failed) {
            return 2;
        }
        const auto n = static_cast<std::uint32_t>(text.size());
        const std::uint8_t header[4] = {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
                                        static_cast<std::uint8_t>(n >> 16),
                                        static_cast<std::uint8_t>(n >> 24)};
        // With SIGPIPE ignored, a closed output makes this write fail and the server return 2
        // rather than be killed.
        if (!writeAll(out, header, 4) || !writeAll(out, text.data(), text.size())) {
            return 2;
        }
    }
}
