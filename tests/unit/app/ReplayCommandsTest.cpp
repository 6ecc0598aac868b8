#include "app/ReplayCommands.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

TEST(ReplayCommandsTest, CommandLinesThatCannotBeCarriedOutSayWhyAndExitWith2)
{
    const struct {
        std::vector<std::string> args;
        int status;
        const char* said;
    } cases[] = {
        {{}, -1, ""},
        {{"-r"}, -1, ""},
        {{"--verify"}, 2, "--verify needs a value"},
        {{"--replay", "a.hxr", "--verify", "b.hxr"}, 2, "cannot be used together"},
        {{"--speed", "2"}, 2, "--speed goes with --replay"},
        {{"--replay", "a.hxr", "--speed", "9"}, 2, "from 1 to 8"},
        {{"--replay", "a.hxr", "--speed", "2x"}, 2, "from 1 to 8"},
        {{"--verify", "/nonexistent/a.hxr"}, 2, "Cannot verify /nonexistent/a.hxr: No such file"},
        {{"--replay", "/"}, 2, "Cannot play /: not a regular file"},
    };
    for (const auto& c : cases) {
        std::vector<char*> argv{const_cast<char*>("helixir")};
        for (const std::string& a : c.args) {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        ::testing::internal::CaptureStderr();
        const int status = runReplayCommand(static_cast<int>(argv.size()), argv.data());
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(c.status, status) << testing::PrintToString(c.args);
        EXPECT_NE(std::string::npos, said.find(c.said)) << testing::PrintToString(c.args) << ": " << said;
    }
}

} // namespace
