#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Runs the game's verifier (the helixir-verifier program) on replays' bytes, each in a child
// process of its own, and reads the verdicts. The program is started once in its serving mode
// (verifier/ForkServer.h: it loads its libraries once, which is most of a short replay's cost)
// by fork and an immediate exec (nothing of the threaded service runs in it), with:
//   - RLIMIT_AS (memory), RLIMIT_FSIZE 0 (it writes no file), RLIMIT_CORE 0, RLIMIT_NOFILE (a
//     few descriptors) and no descriptor of the service but its channel (a socket);
//   - an empty working directory of its own, made when it starts and removed when it stops;
//   - an environment of SDL's two dummy drivers only;
//   - a seccomp filter of its own (no sockets, no programs, no file opened to write; it may
//     fork). It dies with the thread that started it.
// It forks one child per replay, which sets RLIMIT_CPU (CPU seconds; the kernel kills it past
// them), adds the whole filter (no new processes either) before it reads a single frame, and is
// killed past its wall-clock bound (CPU time is not elapsed time: a child that sleeps or waits
// uses none). A crash, a kill, a timeout or an answer that does not parse is Failed, never
// proven; a serving process that dies or stops answering is killed and started again.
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

// One serving process, started at the first run and again after it died or stopped answering; each worker
// thread holds its own.
class Verifier
{
  public:
    Verifier(std::string programPath, const VerifierLimits& childLimits);
    ~Verifier();
    Verifier(const Verifier&) = delete;
    Verifier& operator=(const Verifier&) = delete;

    VerifierOutcome run(const std::vector<std::uint8_t>& replay);

    // The serving process's id, or -1 while none runs.
    int serverProcess() const { return pid; }

  private:
    std::string start(); // empty when started, else why not
    void stop();
    bool send(const std::vector<std::uint8_t>& replay, long waitMillis);

    std::string program;
    VerifierLimits limits;
    int pid = -1;
    int channel = -1; // a socket to the serving process
    std::string folder;
};

// One run in a serving process of its own, stopped after.
VerifierOutcome runVerifier(const std::string& program, const std::vector<std::uint8_t>& replay,
                            const VerifierLimits& limits);

// Where the verifier program is by default: beside the running binary, or in
// ../libexec/helixir/ from it as installed.
std::string defaultVerifierPath();
