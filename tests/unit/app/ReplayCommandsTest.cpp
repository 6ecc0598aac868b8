/*
 * Drives the replay command line the way main does. parseCommandLine builds a CommandLine, and
 * refuseCommandLine returns a status. Only when that status is 0 does verifyReplay run, or
 * watchReplay when no verify was asked for. The run helper captures both standard streams around
 * the whole sequence and joins them, so tests match messages without caring which stream carried
 * them. Table-driven cases check that unusable lines exit with 2 and say why, that a missing value
 * gives exactly one message, and that lines asking for no replay start with 0.
 */
#include "app/ReplayCommands.h"

#include "app/CommandLine.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

// The command line as main reads it: parsed, then refused or carried out.
struct Outcome {
    // Holds refuseCommandLine's result, replaced by verifyReplay's or watchReplay's result when
    // refusal gave 0.
    int status; // 0: the run would start
    // Captured stdout followed by captured stderr, so the order between the two streams is not
    // kept.
    std::string said;
    CommandLine line;
};

Outcome run(const std::vector<std::string>& args)
{
    // The first entry stands for the program name, as in a real argv. The char* casts are needed
    // by argv's type, and the pointers stay valid because args outlives the call.
    std::vector<char*> argv{const_cast<char*>("helixir")};
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    Outcome o;
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    // Parse messages are sent to stdout, which is already being captured.
    o.line = parseCommandLine(static_cast<int>(argv.size()), argv.data(), stdout);
    o.status = refuseCommandLine(o.line, stderr);
    // Verify is checked before replay. A line holding both never gets here, because
    // refuseCommandLine gives 2 for that pair.
    if (o.status == 0 && o.line.verify) {
        o.status = verifyReplay(*o.line.verify, stdout, stderr);
    } else if (o.status == 0 && o.line.replay) {
        // Speed is 1 when the line gave none.
        o.status = watchReplay(*o.line.replay, o.line.speed.value_or(1), o.line);
    }
    // Stdout must be taken out before stderr for said to keep that order.
    o.said = ::testing::internal::GetCapturedStdout();
    o.said += ::testing::internal::GetCapturedStderr();
    return o;
}

TEST(ReplayCommandsTest, CommandLinesThatCannotBeCarriedOutSayWhyAndExitWith2)
{
    const struct {
        std::vector<std::string> args;
        const char* said;
    } cases[] = {
        {{"--verify"}, "--verify needs a file"},
        {{"--verify="}, "--verify needs a file"},
        {{"--replay", "-r"}, "--replay needs a file"},
        {{"--replay", "a.hxr", "--verify", "b.hxr"}, "cannot be used together"},
        {{"--replay=a.hxr", "--verify=b.hxr"}, "cannot be used together"},
        {{"--speed", "2"}, "--speed goes with --replay"},
        {{"--speed=2"}, "--speed goes with --replay"},
        {{"--replay", "a.hxr", "--speed", "9"}, "from 1 to 8"},
        {{"--replay", "a.hxr", "--speed=2x"}, "from 1 to 8"},
        {{"--verify", "/nonexistent/a.hxr"}, "Cannot verify /nonexistent/a.hxr: No such file"},
        {{"--verify=/nonexistent/a.hxr"}, "Cannot verify /nonexistent/a.hxr: No such file"},
        {{"--verify", "/nonexistent/a.hxr", "--scale", "9", "--bogus"}, "Invalid Parameter: --bogus!"},
        {{"--replay", "/"}, "Cannot play /: not a regular file"},
        {{"--replay=/", "--speed=3"}, "Cannot play /: not a regular file"},
    };
    // Each case only needs its text to appear somewhere in the joined output. The exact text and
    // message count are checked in the next test.
    for (const auto& c : cases) {
        const Outcome o = run(c.args);
        EXPECT_EQ(2, o.status) << testing::PrintToString(c.args);
        EXPECT_NE(std::string::npos, o.said.find(c.said)) << testing::PrintToString(c.args) << ": " << o.said;
    }
}

// A missing or unusable value of an option that chooses the run is said once, as what the option
// takes: the option itself is not called invalid.
TEST(ReplayCommandsTest, AMissingValueIsSaidOnceAsWhatTheOptionTakes)
{
    const struct {
        std::vector<std::string> args;
        const char* said;
    } cases[] = {
        {{"--replay"}, "--replay needs a file\n"},
        {{"--verify"}, "--verify needs a file\n"},
        {{"--verify="}, "--verify needs a file\n"},
        {{"--replay=a.hxr", "--speed"}, "--speed takes a whole number from 1 to 8\n"},
        {{"--replay=a.hxr", "--speed", "9"}, "--speed takes a whole number from 1 to 8\n"},
    };
    // The whole output must equal the one line, so an extra invalid-option complaint or a repeated
    // message fails the case.
    for (const auto& c : cases) {
        const Outcome o = run(c.args);
        EXPECT_EQ(2, o.status) << testing::PrintToString(c.args);
        EXPECT_EQ(c.said, o.said) << testing::PrintToString(c.args);
    }
}

// An unknown option such as --bogus leaves status 0 here, while after --verify it is refused with
// 2. None of replay, verify or speed is set.
TEST(ReplayCommandsTest, RunsThatNeedNoReplayStartAsUsual)
{
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, {"-r"}, {"--scale", "2"}, {"--bogus"}}) {
        const Outcome o = run(args);
        EXPECT_EQ(0, o.status) << testing::PrintToString(args);
        EXPECT_FALSE(o.line.replay || o.line.verify || o.line.speed) << testing::PrintToString(args);
    }
}

} // namespace
