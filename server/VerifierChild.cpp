#include "VerifierChild.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sstream>
#include <sys/resource.h>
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
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction deflt;
    std::memset(&deflt, 0, sizeof deflt);
    deflt.sa_handler = SIG_DFL;
    sigaction(SIGPIPE, &deflt, nullptr);
    if (dup2(in, STDIN_FILENO) < 0 || dup2(out, STDOUT_FILENO) < 0) {
        _exit(127);
    }
    const int devNull = open("/dev/null", O_WRONLY);
    if (devNull < 0 || dup2(devNull, STDERR_FILENO) < 0) {
        _exit(127);
    }
    // Every other descriptor of the service is closed.
    if (close_range(3, ~0u, 0) != 0) {
        for (int fd = 3; fd < 65536; ++fd) {
            close(fd);
        }
    }
    if (chdir(dir) != 0) {
        _exit(127);
    }
    const rlimit cpu{limits.cpuSeconds, limits.cpuSeconds + 1};
    const rlimit noFiles{0, 0};
    const rlimit noCore{0, 0};
    const rlimit fds{limits.fileDescriptors, limits.fileDescriptors};
    if (setrlimit(RLIMIT_CPU, &cpu) != 0 || setrlimit(RLIMIT_FSIZE, &noFiles) != 0 ||
        setrlimit(RLIMIT_CORE, &noCore) != 0 || setrlimit(RLIMIT_NOFILE, &fds) != 0) {
        _exit(127);
    }
#if !defined(__SANITIZE_ADDRESS__)
    // (AddressSanitizer reserves terabytes of address space: a sanitised build goes without.)
    const rlimit memory{limits.memoryBytes, limits.memoryBytes};
    if (setrlimit(RLIMIT_AS, &memory) != 0) {
        _exit(127);
    }
#endif
    execve(program, argv, envp);
    _exit(127);
}

long millisLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left < 0 ? 0 : left;
}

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
    outcome.character = static_cast<int>(c);
    outcome.frames = static_cast<unsigned>(f);
    outcome.score = static_cast<unsigned>(p);
    outcome.sentence = sentence;
    return true;
}
} // namespace

std::string defaultVerifierPath()
{
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) {
        return "helixir-verifier";
    }
    std::string dir(self, static_cast<std::size_t>(n));
    dir.erase(dir.find_last_of('/'));
    const std::string beside = dir + "/helixir-verifier";
    if (access(beside.c_str(), X_OK) == 0) {
        return beside;
    }
    return dir + "/../libexec/helixir/helixir-verifier";
}

VerifierOutcome runVerifier(const std::string& program, const std::vector<std::uint8_t>& replay,
                            const VerifierLimits& limits)
{
    VerifierOutcome outcome;
    const Clock::time_point start = Clock::now();
    const Clock::time_point deadline = start + std::chrono::milliseconds(limits.wallMillis);

    // An empty folder of its own to run in.
    const char* tmp = std::getenv("TMPDIR");
    std::string dir = std::string(tmp && *tmp == '/' ? tmp : "/tmp") + "/helixir-verify-XXXXXX";
    if (!mkdtemp(dir.data())) {
        outcome.sentence = std::string("the verifier's folder could not be made: ") + std::strerror(errno);
        return outcome;
    }
    int toChild[2], fromChild[2];
    if (pipe2(toChild, O_CLOEXEC) != 0) {
        rmdir(dir.c_str());
        outcome.sentence = "no pipe for the verifier";
        return outcome;
    }
    if (pipe2(fromChild, O_CLOEXEC) != 0) {
        close(toChild[0]);
        close(toChild[1]);
        rmdir(dir.c_str());
        outcome.sentence = "no pipe for the verifier";
        return outcome;
    }
    // Everything the child needs is made before the fork.
    std::string programCopy = program;
    char* argv[] = {programCopy.data(), nullptr};
    std::string video = "SDL_VIDEODRIVER=dummy", audio = "SDL_AUDIODRIVER=dummy";
#if defined(__SANITIZE_ADDRESS__)
    // A sanitised build's leak check stops the process with a tracer, which the filter forbids;
    // the game's leaks are checked by its own tests.
    std::string sanitizer = "ASAN_OPTIONS=detect_leaks=0";
    char* envp[] = {video.data(), audio.data(), sanitizer.data(), nullptr};
#else
    char* envp[] = {video.data(), audio.data(), nullptr};
#endif

    const pid_t pid = fork();
    if (pid == 0) {
        childExec(toChild[0], fromChild[1], dir.c_str(), programCopy.c_str(), argv, envp, limits);
    }
    close(toChild[0]);
    close(fromChild[1]);
    if (pid < 0) {
        close(toChild[1]);
        close(fromChild[0]);
        rmdir(dir.c_str());
        outcome.sentence = std::string("the verifier could not be started: ") + std::strerror(errno);
        return outcome;
    }
    fcntl(toChild[1], F_SETFL, O_NONBLOCK);
    int in = toChild[1];
    const int out = fromChild[0];
    std::size_t sent = 0;
    std::string answer;
    bool timedOut = false, outputDone = false;
    // Feeds the replay and reads the answer until the child closes its output or time is up.
    while (!outputDone) {
        const long left = millisLeft(deadline);
        if (left == 0) {
            timedOut = true;
            break;
        }
        pollfd fds[2] = {{out, POLLIN, 0}, {in, POLLOUT, 0}};
        const int count = poll(fds, in >= 0 ? 2 : 1, static_cast<int>(left));
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            break;
        }
        if (in >= 0 && fds[1].revents) {
            const ssize_t n = write(in, replay.data() + sent, replay.size() - sent);
            if (n > 0) {
                sent += static_cast<std::size_t>(n);
            }
            if ((n < 0 && errno != EAGAIN && errno != EINTR) || sent == replay.size()) {
                close(in);
                in = -1;
            }
        }
        if (fds[0].revents) {
            char buffer[4096];
            const ssize_t n = read(out, buffer, sizeof buffer);
            if (n > 0 && answer.size() < 64 * 1024) {
                answer.append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
                outputDone = true;
            }
        }
    }
    if (in >= 0) {
        close(in);
    }
    close(out);
    // The child ends now, or is killed at the deadline.
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            break;
        }
        if (done < 0 && errno != EINTR) {
            status = -1;
            break;
        }
        if (timedOut || millisLeft(deadline) == 0) {
            timedOut = true;
            kill(pid, SIGKILL);
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            break;
        }
        usleep(2000);
    }
    rmdir(dir.c_str());
    outcome.seconds = std::chrono::duration<double>(Clock::now() - start).count();

    if (timedOut) {
        outcome.kind = VerifierOutcome::Failed;
        outcome.sentence = "The verifier ran over its time.";
    } else if (WIFSIGNALED(status)) {
        outcome.kind = VerifierOutcome::Failed;
        outcome.sentence = WTERMSIG(status) == SIGXCPU || WTERMSIG(status) == SIGKILL
                               ? "The verifier ran over its time."
                               : "The verifier crashed (signal " + std::to_string(WTERMSIG(status)) + ").";
    } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !parseAnswer(answer, outcome)) {
        outcome.kind = VerifierOutcome::Failed;
        outcome.sentence = "The verifier failed (exit status " +
                           std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ").";
    }
    return outcome;
}
