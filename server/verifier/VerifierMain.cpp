// helixir-verifier: the game's own check of a recorded game (what `helixir --verify` runs), as
// the child process of the world table's service. It reads the replay's bytes from standard
// input until its end, shuts itself off from the network, from making processes and from
// writing files (a seccomp filter: it needs no privileges, unlike a network namespace, which
// Debian's kernels do not always give an unprivileged process), and then plays the game through.
// Its answer goes to standard output as five lines:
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
#include "verifier/ShutOff.h"

#include <cerrno>
#include <cstdio>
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

} // namespace

int main()
{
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
    const char* verdict = check.verdict == ReplayCheck::PROVEN    ? "proven"
                          : check.verdict == ReplayCheck::REFUTED ? "refuted"
                                                                  : "refused";
    // One line each: a sentence never holds a line break, but make sure.
    for (char& c : check.sentence) {
        if (c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    std::printf("%s\n%d\n%u\n%u\n%s\n", verdict, check.character, check.frames, check.score,
                check.sentence.c_str());
    return std::fflush(stdout) == 0 ? 0 : 3;
}
