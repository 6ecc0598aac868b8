// helixir-verifier: the game's own check of a recorded game (what `helixir --verify` runs), for
// the world table's service. Started with no arguments, it reads one replay's bytes from
// standard input until its end, shuts itself off from the network, from making processes and
// from writing files (a seccomp filter: it needs no privileges, unlike a network namespace,
// which Debian's kernels do not always give an unprivileged process), and then plays the game
// through. The service starts it as `helixir-verifier --serve CPU_SECONDS WALL_MILLIS` instead:
// loaded once, it forks one child per replay, each child shut off and limited the same way (see
// verifier/ForkServer.h). Either way the answer is five lines:
//
//   proven | refuted | refused
//   the character (1 Speed, 2 Poison, 3 Strength; 0 when refused)
//   the frames played
//   the score reached
//   the verdict's sentence, or why the replay was refused
//
// The service sets its limits (CPU, memory, file size, descriptors, a wall-clock kill), its
// empty working directory and its environment before it starts it; see server/VerifierChild.h.

#include "app/ReplayCommands.h"
#include "core/replay/ReplayFile.h"
#include "verifier/ForkServer.h"
#include "verifier/ShutOff.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace
{
// Reads standard input to its end, refusing more than a replay may hold.
bool readInput(std::vector<std::uint8_t>& bytes)
{
    std::uint8_t buffer[65536];
    for (;;) {
        const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return false;
        }
        if (n == 0) {
            return true;
        }
        if (bytes.size() + static_cast<std::size_t>(n) > ReplayFile::kMaxFileSize) {
            return false;
        }
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
}

std::string answer(const ReplayCheck& check)
{
    const char* verdict = check.verdict == ReplayCheck::PROVEN    ? "proven"
                          : check.verdict == ReplayCheck::REFUTED ? "refuted"
                                                                  : "refused";
    // One line each: a sentence never holds a line break, but make sure.
    std::string sentence = check.sentence;
    for (char& c : sentence) {
        if (c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    return std::string(verdict) + "\n" + std::to_string(check.character) + "\n" +
           std::to_string(check.frames) + "\n" + std::to_string(check.score) + "\n" + sentence + "\n";
}

std::string judge(const std::vector<std::uint8_t>& replay)
{
    return answer(checkReplay(replay));
}
} // namespace

int main(int argc, char** argv)
{
    ChildLimits limits;
    if (serveArguments(argc, argv, limits)) {
        return serveReplays(STDIN_FILENO, STDOUT_FILENO, limits, judge);
    }
    if (argc != 1) {
        std::fputs("usage: helixir-verifier < REPLAY, or helixir-verifier --serve CPU_SECONDS WALL_MILLIS\n",
                   stderr);
        return 2;
    }
    std::vector<std::uint8_t> bytes;
    ReplayCheck check;
    if (!readInput(bytes)) {
        check.sentence = "the replay could not be read";
    } else if (!shutOffFromTheWorld()) {
        std::fputs("helixir-verifier: the seccomp filter could not be installed\n", stderr);
        return 3;
    } else {
        check = checkReplay(bytes);
    }
    const std::string text = answer(check);
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0 ? 0
                                                                                                       : 3;
}
