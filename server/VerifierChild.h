#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Runs the game's verifier (the helixir-verifier program) on a replay's bytes in a child process
// and reads its verdict. The child is started by fork and an immediate exec (nothing of the
// threaded service runs in it), with:
//   - RLIMIT_CPU (CPU seconds; the kernel kills it past them), RLIMIT_AS (memory), RLIMIT_FSIZE 0
//     (it writes no file), RLIMIT_CORE 0, RLIMIT_NOFILE (a few descriptors) and no descriptor of
//     the service but its two pipes;
//   - a wall-clock bound after which it is killed (CPU time is not elapsed time: a child that
//     sleeps or waits uses none);
//   - an empty working directory of its own, made for the run and removed after;
//   - an environment of SDL's two dummy drivers only;
//   - inside, a seccomp filter it installs before it reads a single frame (no sockets, no new
//     processes, no file opened to write: see server/verifier/VerifierMain.cpp).
// The replay goes in over one pipe, the verdict comes back over another. A crash, a kill, a
// timeout or an answer that does not parse is Failed, never proven.
struct VerifierLimits {
    unsigned cpuSeconds = 30;
    std::uint64_t memoryBytes = 1024ull * 1024 * 1024;
    unsigned wallMillis = 30000;
    unsigned fileDescriptors = 32;
};

struct VerifierOutcome {
    enum Kind { Proven, Refuted, Refused, Failed };
    Kind kind = Failed;
    int character = 0;
    unsigned frames = 0;
    unsigned score = 0;
    std::string sentence; // the verifier's sentence, or what went wrong with the child
    double seconds = 0;   // elapsed time of the run
};

VerifierOutcome runVerifier(const std::string& program, const std::vector<std::uint8_t>& replay,
                            const VerifierLimits& limits);

// Where the verifier program is by default: beside the running binary, or in
// ../libexec/helixir/ from it as installed.
std::string defaultVerifierPath();
