/*
 * Runs one long-lived verifier serving process per Verifier and talks to it over a Unix socket
 * pair. start makes a private temporary folder, then forks and execs the program in serve mode
 * under resource limits. stop kills and reaps the process and removes the folder. run sends each
 * replay as a four-byte little-endian length followed by the bytes, waits for a length-prefixed
 * reply within the wall bound plus a margin, and turns the reply's status line and answer into a
 * VerifierOutcome. A reused process that dies before sending anything is restarted once and given
 * the replay again; any other failure stops the process, so the next run starts a new one.
 */
#include "VerifierChild.h"

#include "verifier/ForkServer.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
using Clock = std::chrono::steady_clock;

// Only what is safe between fork and exec: plain system calls, no allocation, no locks.
[[noreturn]] void childExec(int in, int out, const char* dir, const char* program, char* const argv[],
                            char* const envp[], const VerifierLimits& limits)
{
    // The service blocks SIGINT and SIGTERM in its threads and ignores SIGPIPE. A signal mask and
    // ignored dispositions both survive exec, so the child resets them before running the
    // verifier.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction deflt;
    std::memset(&deflt, 0, sizeof deflt);
    deflt.sa_handler = SIG_DFL;
    sigaction(SIGPIPE, &deflt, nullptr);
    // The socket end becomes both stdin and stdout. Any failure during setup exits with 127
    // through _exit, which runs none of the service's atexit handlers in this copy of the process.
    if (dup2(in, STDIN_FILENO) < 0 || dup2(out, STDOUT_FILENO) < 0) {
        _exit(127);
    }
    // stderr goes to /dev/null, so the verifier's diagnostics never mix with its answers on
    // stdout.
    const int devNull = open("/dev/null", O_WRONLY);
    if (devNull < 0 || dup2(devNull, STDERR_FILENO) < 0) {
        _exit(127);
    }
    // Every other descriptor of the service is closed.
    if (close_range(3, ~0u, 0) != 0) {
        // If close_range fails, the loop closes descriptors one at a time up to 65535.
        for (int fd = 3; fd < 65536; ++fd) {
            close(fd);
        }
    }
    // dir is the empty folder made by start, so any relative path the verifier uses resolves
    // inside it.
    if (chdir(dir) != 0) {
        _exit(127);
    }
    // The serving process dies with the thread that started it (and its children with it).
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // With RLIMIT_FSIZE at 0, any write that grows a file fails and raises SIGXFSZ. RLIMIT_CORE 0
    // means no core dumps, and RLIMIT_NOFILE caps the verifier's descriptors at the configured
    // count.
    const rlimit noFiles{0, 0};
    const rlimit noCore{0, 0};
    const rlimit fds{limits.fileDescriptors, limits.fileDescriptors};
    if (setrlimit(RLIMIT_FSIZE, &noFiles) != 0 || setrlimit(RLIMIT_CORE, &noCore) != 0 ||
        setrlimit(RLIMIT_NOFILE, &fds) != 0) {
        _exit(127);
    }
#if !defined(__SANITIZE_ADDRESS__)
    // (AddressSanitizer reserves terabytes of address space: a sanitised build goes without.)
    const rlimit memory{limits.memoryBytes, limits.memoryBytes};
    if (setrlimit(RLIMIT_AS, &memory) != 0) {
        _exit(127);
    }
#endif
    // execve returns only on failure, and 127 then reports that the program could not be run.
    execve(program, argv, envp);
    _exit(127);
}

// Clamped at 0 because poll waits forever on a negative timeout. A passed deadline therefore makes
// poll return at once.
long millisLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left < 0 ? 0 : left;
}

// The answer must be exactly five lines: verdict, character, frames, score and sentence. A missing
// line or any text after the fifth line is rejected.
bool parseAnswer(const std::string& text, VerifierOutcome& outcome)
{
    std::istringstream in(text);
    std::string verdict, character, frames, score, sentence;
    if (!std::getline(in, verdict) || !std::getline(in, character) || !std::getline(in, frames) ||
        !std::getline(in, score) || !std::getline(in, sentence)) {
        return false;
    }
    std::string rest;
    if (std::getline(in, rest)) {
        return false;
    }
    if (verdict == "proven") {
        outcome.kind = VerifierOutcome::Proven;
    } else if (verdict == "refuted") {
        outcome.kind = VerifierOutcome::Refuted;
    } else if (verdict == "refused") {
        outcome.kind = VerifierOutcome::Refused;
    } else {
        return false;
    }
    char* end = nullptr;
    // Digits only, at most ten, and then compared with the bound: character must be 0 to 3, while
    // frames and score must fit in 32 bits.
    const auto number = [&end](const std::string& s, unsigned long bound, unsigned long& value) {
        if (s.empty() || s.size() > 10 || s.find_first_not_of("0123456789") != std::string::npos) {
            return false;
        }
        value = std::strtoul(s.c_str(), &end, 10);
        return value <= bound;
    };
    unsigned long c = 0, f = 0, p = 0;
    if (!number(character, 3, c) || !number(frames, 0xffffffffUL, f) || !number(score, 0xffffffffUL, p)) {
        return false;
    }
    // The casts are in range because each value passed its bound above.
    outcome.character = static_cast<int>(c);
    outcome.frames = static_cast<unsigned>(f);
    outcome.score = static_cast<unsigned>(p);
    outcome.sentence = sentence;
    return true;
}
} // namespace

// readlink does not add a terminator; its length n is used instead. If it fails, the bare program
// name is returned.
std::string defaultVerifierPath()
{
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) {
        return "helixir-verifier";
    }
    std::string dir(self, static_cast<std::size_t>(n));
    // Drops the last slash and the file name: /opt/h/bin/helixir-server gives /opt/h/bin.
    dir.erase(dir.find_last_of('/'));
    const std::string beside = dir + "/helixir-verifier";
    if (access(beside.c_str(), X_OK) == 0) {
        return beside;
    }
    // Returned without a check. main tests the result with access only when this process runs
    // workers.
    return dir + "/../libexec/helixir/helixir-verifier";
}

Verifier::Verifier(std::string programPath, const VerifierLimits& childLimits)
    : program(std::move(programPath)), limits(childLimits)
{
}

Verifier::~Verifier()
{
    stop();
}

std::string Verifier::start()
{
    // An empty folder of its own to run in.
    const char* tmp = std::getenv("TMPDIR");
    // Only an absolute TMPDIR is used. mkdtemp replaces the six Xs in place, which is why folder's
    // own buffer is passed to it.
    folder = std::string(tmp && *tmp == '/' ? tmp : "/tmp") + "/helixir-verify-XXXXXX";
    if (!mkdtemp(folder.data())) {
        folder.clear();
        return std::string("the verifier's folder could not be made: ") + std::strerror(errno);
    }
    // One channel both ways; a socket, so that a write to a serving process that died fails
    // rather than raising SIGPIPE in the service.
    int pair[2];
    // dup2 clears close-on-exec on the child's copies, so the verifier keeps its end as stdin and
    // stdout. The originals carry SOCK_CLOEXEC, so processes other threads fork and exec do not
    // inherit them.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        stop();
        return "no channel to the verifier";
    }
    // Everything the child needs is made before the fork.
    std::string programCopy = program, serve = "--serve", cpu = std::to_string(limits.cpuSeconds),
                wall = std::to_string(limits.wallMillis);
    // Every string is built and its buffer taken before fork, so childExec needs no allocation.
    // The program receives --serve, its CPU seconds and its wall milliseconds.
    char* argv[] = {programCopy.data(), serve.data(), cpu.data(), wall.data(), nullptr};
    std::string video = "SDL_VIDEODRIVER=dummy", audio = "SDL_AUDIODRIVER=dummy";
#if defined(__SANITIZE_ADDRESS__)
    // A sanitised build's leak check stops the process with a tracer, which the filter forbids;
    // the game's leaks are checked by its own tests. A crash stays a crash (the sanitizer's own
    // handler would end it with status 1).
    std::string sanitizer = "ASAN_OPTIONS=detect_leaks=0:handle_segv=0";
    char* envp[] = {video.data(), audio.data(), sanitizer.data(), nullptr};
#else
    char* envp[] = {video.data(), audio.data(), nullptr};
#endif
    const pid_t child = fork();
    if (child == 0) {
        childExec(pair[1], pair[1], folder.c_str(), programCopy.c_str(), argv, envp, limits);
    }
    // The parent closes the child's end, so a dead child shows up as end of file on channel.
    // channel is set even when fork failed, so that stop closes it.
    close(pair[1]);
    channel = pair[0];
    if (child < 0) {
        const int error = errno;
        stop();
        return std::string("the verifier could not be started: ") + std::strerror(error);
    }
    pid = child;
    return {};
}

// Each step checks its own state, so stop can follow a partial start and can be called again after
// a previous stop.
void Verifier::stop()
{
    if (channel >= 0) {
        close(channel);
        channel = -1;
    }
    if (pid > 0) {
        // Its children are killed with it.
        kill(pid, SIGKILL);
        // waitpid is retried when interrupted, so the killed process is always reaped rather than
        // left as a zombie.
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        pid = -1;
    }
    if (!folder.empty()) {
        // rmdir removes the folder only if it is empty.
        rmdir(folder.c_str());
        folder.clear();
    }
}

namespace
{
// Writes all of `data` before the deadline.
bool writeBefore(int fd, const std::uint8_t* data, std::size_t size, Clock::time_point deadline)
{
    // Each send is preceded by a poll, so a full socket makes this wait no longer than the
    // deadline. MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE.
    while (size > 0) {
        pollfd out{fd, POLLOUT, 0};
        const int ready = poll(&out, 1, static_cast<int>(millisLeft(deadline)));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        // A result of 0 means the deadline passed before the socket could take more.
        if (ready <= 0) {
            return false;
        }
        const ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Reads exactly `size` bytes before the deadline; `got` counts what came.
bool readBefore(int fd, std::uint8_t* data, std::size_t size, Clock::time_point deadline, std::size_t& got)
{
    while (size > 0) {
        pollfd in{fd, POLLIN, 0};
        const int ready = poll(&in, 1, static_cast<int>(millisLeft(deadline)));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            return false;
        }
        // A read of 0 is end of file, meaning the serving process closed its end or died.
        const ssize_t n = read(fd, data, size);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        data += n;
        // got accumulates across calls, which lets run tell whether any byte of the reply arrived.
        got += static_cast<std::size_t>(n);
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Reads the serving process's status line and the child's answer into the outcome.
void readResponse(const std::string& text, VerifierOutcome& outcome)
{
    // The reply is a status line (timeout, signal N or exit N) followed by the verifier's answer.
    const std::size_t lineEnd = text.find('\n');
    const std::string status = text.substr(0, lineEnd);
    const std::string answer = lineEnd == std::string::npos ? std::string() : text.substr(lineEnd + 1);
    int value = -1;
    const auto number = [&value](const std::string& s) {
        // At most three digits, which is enough for signal numbers and exit statuses up to 255.
        if (s.empty() || s.size() > 3 || s.find_first_not_of("0123456789") != std::string::npos) {
            return false;
        }
        value = std::atoi(s.c_str());
        return true;
    };
    // Failed is set first. Only a zero exit status with an answer that parses replaces it.
    outcome.kind = VerifierOutcome::Failed;
    if (status == "timeout") {
        outcome.sentence = "The verifier ran over its time.";
    } else if (status.rfind("signal ", 0) == 0 && number(status.substr(7))) {
        // SIGXCPU is what the kernel sends past RLIMIT_CPU, and SIGKILL ends a child past its wall
        // bound, so both are reported as running over time.
        outcome.sentence = value == SIGXCPU || value == SIGKILL
                               ? "The verifier ran over its time."
                               : "The verifier crashed (signal " + std::to_string(value) + ").";
    } else if (status.rfind("exit ", 0) == 0 && number(status.substr(5))) {
        // parseAnswer may have changed kind before rejecting the answer, so kind is set back to
        // Failed here.
        if (value != 0 || !parseAnswer(answer, outcome)) {
            outcome.kind = VerifierOutcome::Failed;
            outcome.sentence = "The verifier failed (exit status " + std::to_string(value) + ").";
        }
    } else {
        outcome.sentence = "The verifier's answer could not be read.";
    }
}
} // namespace

bool Verifier::send(const std::vector<std::uint8_t>& replay, long waitMillis)
{
    // A little-endian length prefix, so a 1000-byte replay sends e8 03 00 00. One deadline covers
    // both the prefix and the body.
    const auto n = static_cast<std::uint32_t>(replay.size());
    const std::uint8_t header[4] = {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
                                    static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 24)};
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(waitMillis);
    return writeBefore(channel, header, 4, deadline) &&
           writeBefore(channel, replay.data(), replay.size(), deadline);
}

VerifierOutcome Verifier::run(const std::vector<std::uint8_t>& replay)
{
    VerifierOutcome outcome;
    const Clock::time_point begun = Clock::now();
    // A replay that is too large is refused before any process is started or reused.
    if (replay.size() > kServeMaxReplay) {
        outcome.kind = VerifierOutcome::Refused;
        outcome.sentence = "the replay is too large";
        return outcome;
    }
    // The serving process answers within the child's own bound; past that and a margin for
    // making and ending the child, it is taken as stuck.
    const long margin = 5000;
    // One that died since the last run (its channel closes before any answer) is started again,
    // once, and given the replay anew.
    for (int attempt = 0;; ++attempt) {
        // reused is true when this attempt goes to a process started by an earlier run.
        const bool reused = pid > 0;
        if (!reused) {
            const std::string why = start();
            if (!why.empty()) {
                outcome.sentence = why;
                break;
            }
        }
        std::uint8_t header[4];
        std::string text;
        std::size_t got = 0;
        // Sending gets only the margin. Reading gets the wall bound plus the margin, counted from
        // when sending ends: with the defaults, the reply must come within 35000 ms.
        bool answered = send(replay, margin);
        const Clock::time_point deadline =
            Clock::now() + std::chrono::milliseconds(limits.wallMillis + margin);
        if (answered) {
            answered = readBefore(channel, header, 4, deadline, got);
        }
        if (answered) {
            const std::uint32_t size = std::uint32_t(header[0]) | std::uint32_t(header[1]) << 8 |
                                       std::uint32_t(header[2]) << 16 | std::uint32_t(header[3]) << 24;
            // A length beyond the answer bound plus 64 bytes for the status line is treated as a
            // broken stream.
            answered = size <= kServeMaxAnswer + 64;
            if (answered) {
                text.resize(size);
                std::size_t rest = 0;
                answered =
                    readBefore(channel, reinterpret_cast<std::uint8_t*>(text.data()), size, deadline, rest);
            }
        }
        if (answered) {
            readResponse(text, outcome);
            break;
        }
        // Dead or stuck: it is started again for the next replay.
        const bool late = Clock::now() >= deadline;
        stop();
        // The retry happens only for a reused process that sent no byte, before the deadline, on
        // the first attempt: that is one that died between runs. A new process that fails, or one
        // that had started replying, gives Failed.
        if (reused && got == 0 && !late && attempt == 0) {
            continue;
        }
        outcome.kind = VerifierOutcome::Failed;
        outcome.sentence = late ? "The verifier ran over its time." : "The verifier stopped answering.";
        break;
    }
    // The elapsed time includes starting the process and any retry.
    outcome.seconds = std::chrono::duration<double>(Clock::now() - begun).count();
    return outcome;
}

// The Verifier's destructor stops the serving process once this single run is over.
VerifierOutcome runVerifier(const std::string& program, const std::vector<std::uint8_t>& replay,
                            const VerifierLimits& limits)
{
    Verifier verifier(program, limits);
    return verifier.run(replay);
}
