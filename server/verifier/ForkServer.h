#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The verifier's serving mode: the program is loaded once (its shared libraries are most of a
// short replay's cost) and forks one child per replay. The service (server/VerifierChild.h)
// starts it with its environment, working folder and process-wide limits, and talks to it over
// its standard input and output:
//
//   request:  the replay's length (4 bytes, little-endian), then its bytes
//   response: the text's length (4 bytes, little-endian), then the text: one status line
//             ("exit N", "signal N" or "timeout"), then the child's answer as it wrote it
//
// The serving process never looks inside a replay. Each child sets its own CPU limit, shuts
// itself off from the world (verifier/ShutOff.h), judges the bytes and writes its answer down a
// pipe; past its wall-clock time it is killed. The server ends when its input ends or breaks a
// frame, and its children die with it.

struct ChildLimits {
    unsigned cpuSeconds = 30;
    unsigned wallMillis = 30000;
};

// Judges one replay in the child; its return is the child's answer. It may also end the child
// itself (a crash is reported as the signal that ended it).
using ReplayJudge = std::string (*)(const std::vector<std::uint8_t>& replay);

// Serves requests from `in` to `out` until `in` ends; 0 then, 2 when a frame was broken or a
// child could not be made.
int serveReplays(int in, int out, const ChildLimits& limits, ReplayJudge judge);

// Reads "--serve CPU_SECONDS WALL_MILLIS" (argv[1..3]); false for anything else.
bool serveArguments(int argc, char** argv, ChildLimits& limits);

// The longest request, response and answer the two sides accept.
constexpr std::uint32_t kServeMaxReplay = 16u * 1024u * 1024u;
constexpr std::uint32_t kServeMaxAnswer = 64u * 1024u;
