#include "app/CommandLine.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace
{

// Parses the arguments (after a program name) and returns what was printed.
std::string parse(const std::vector<std::string>& args, CommandLine& line)
{
    std::vector<char*> argv{const_cast<char*>("helixir")};
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    std::FILE* out = std::tmpfile();
    line = parseCommandLine(static_cast<int>(argv.size()), argv.data(), out);
    std::string printed(static_cast<std::size_t>(std::ftell(out)), '\0');
    std::rewind(out);
    const std::size_t got = std::fread(printed.data(), 1, printed.size(), out);
    std::fclose(out);
    printed.resize(got);
    return printed;
}

TEST(CommandLineTest, OptionsAndMessages)
{
    struct Case {
        std::vector<std::string> args;
        bool returnToMenu;
        bool help;
        bool version;
        std::optional<bool> fullscreen;
        int scale;
        std::string printed;
    };
    const Case cases[] = {
        {{}, false, false, false, std::nullopt, 0, ""},
        {{"-r"}, true, false, false, std::nullopt, 0, ""},
        {{"/r"}, true, false, false, std::nullopt, 0, ""},
        {{"-rx"}, true, false, false, std::nullopt, 0, ""},
        {{"r", "help", "scale"}, false, false, false, std::nullopt, 0, ""},
        {{"-q"}, false, false, false, std::nullopt, 0, "Invalid Parameter: -q!\n"},
        {{"-q", "/z", "-r"},
         true,
         false,
         false,
         std::nullopt,
         0,
         "Invalid Parameter: -q!\nInvalid Parameter: /z!\n"},
        {{"-"}, false, false, false, std::nullopt, 0, "Invalid Parameter: -!\n"},
        {{"--help"}, false, true, false, std::nullopt, 0, ""},
        {{"--version"}, false, false, true, std::nullopt, 0, ""},
        {{"--helpx", "--", "-h"},
         false,
         false,
         false,
         std::nullopt,
         0,
         "Invalid Parameter: --helpx!\nInvalid Parameter: --!\nInvalid Parameter: -h!\n"},
        {{"--fullscreen"}, false, false, false, true, 0, ""},
        {{"--window"}, false, false, false, false, 0, ""},
        {{"--window", "--fullscreen"}, false, false, false, true, 0, ""},
        {{"--scale", "2"}, false, false, false, std::nullopt, 2, ""},
        {{"--scale=8", "-r"}, true, false, false, std::nullopt, 8, ""},
        {{"--scale", "1", "--scale", "5"}, false, false, false, std::nullopt, 5, ""},
        {{"--scale", "9"}, false, false, false, std::nullopt, 0, "Invalid Parameter: --scale 9!\n"},
        {{"--scale", "0"}, false, false, false, std::nullopt, 0, "Invalid Parameter: --scale 0!\n"},
        {{"--scale", "2x"}, false, false, false, std::nullopt, 0, "Invalid Parameter: --scale 2x!\n"},
        {{"--scale="}, false, false, false, std::nullopt, 0, "Invalid Parameter: --scale=!\n"},
        {{"--scale"}, false, false, false, std::nullopt, 0, "Invalid Parameter: --scale!\n"},
        {{"--help=yes"}, false, false, false, std::nullopt, 0, "Invalid Parameter: --help=yes!\n"},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const std::string& a : c.args) {
            joined += a + " ";
        }
        SCOPED_TRACE(joined);
        CommandLine line;
        EXPECT_EQ(c.printed, parse(c.args, line));
        EXPECT_EQ(c.returnToMenu, line.returnToMenu);
        EXPECT_EQ(c.help, line.showHelp);
        EXPECT_EQ(c.version, line.showVersion);
        EXPECT_EQ(c.fullscreen, line.fullscreen);
        EXPECT_EQ(c.scale, line.scale);
    }
}

// Every option with a value takes it in both forms, and a value that starts with "-" is never
// taken: it is the next option.
TEST(CommandLineTest, ValuesInBothFormsAndNeverAnOption)
{
    struct Case {
        std::vector<std::string> args;
        std::optional<std::string> replay;
        std::optional<std::string> verify;
        std::optional<unsigned> speed;
        int scale;
        bool returnToMenu;
        std::string printed;
        std::string refusal;
    };
    const std::optional<std::string> none;
    const Case cases[] = {
        {{"--replay", "a.hxr"}, "a.hxr", none, std::nullopt, 0, false, "", ""},
        {{"--replay=a.hxr"}, "a.hxr", none, std::nullopt, 0, false, "", ""},
        {{"--replay=a.hxr", "--speed=3"}, "a.hxr", none, 3u, 0, false, "", ""},
        {{"--speed", "8", "--replay", "/x/a b.hxr"}, "/x/a b.hxr", none, 8u, 0, false, "", ""},
        {{"--verify", "a.hxr"}, none, "a.hxr", std::nullopt, 0, false, "", ""},
        {{"--verify=/tmp/a.hxr", "--scale=2"}, none, "/tmp/a.hxr", std::nullopt, 2, false, "", ""},
        {{"--scale", "-r"}, none, none, std::nullopt, 0, true, "Invalid Parameter: --scale!\n", ""},
        {{"--scale", "--window", "-r"},
         none,
         none,
         std::nullopt,
         0,
         true,
         "Invalid Parameter: --scale!\n",
         ""},
        {{"--replay", "--verify", "a.hxr"},
         none,
         "a.hxr",
         std::nullopt,
         0,
         false,
         "Invalid Parameter: --replay!\n",
         "--replay needs a file"},
        {{"--verify", "-"},
         none,
         none,
         std::nullopt,
         0,
         false,
         "Invalid Parameter: --verify!\nInvalid Parameter: -!\n",
         "--verify needs a file"},
        {{"--verify="},
         none,
         none,
         std::nullopt,
         0,
         false,
         "Invalid Parameter: --verify=!\n",
         "--verify needs a file"},
        {{"--replay", "a", "--speed", "0"},
         "a",
         none,
         std::nullopt,
         0,
         false,
         "Invalid Parameter: --speed 0!\n",
         "--speed takes a whole number from 1 to 8"},
        {{"--replay", "a", "--speed", "-2"},
         "a",
         none,
         std::nullopt,
         0,
         false,
         "Invalid Parameter: --speed!\nInvalid Parameter: -2!\n",
         "--speed takes a whole number from 1 to 8"},
        {{"--replay", "a", "--verify", "b"},
         "a",
         "b",
         std::nullopt,
         0,
         false,
         "",
         "--replay and --verify cannot be used together"},
        {{"--speed=2"}, none, none, 2u, 0, false, "", "--speed goes with --replay"},
        {{"--verify", "a", "--scale", "9", "--bogus"},
         none,
         "a",
         std::nullopt,
         0,
         false,
         "Invalid Parameter: --scale 9!\nInvalid Parameter: --bogus!\n",
         ""},
        {{"--replay=a", "-q"}, "a", none, std::nullopt, 0, false, "Invalid Parameter: -q!\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        CommandLine line;
        EXPECT_EQ(c.printed, parse(c.args, line));
        EXPECT_EQ(c.replay, line.replay);
        EXPECT_EQ(c.verify, line.verify);
        EXPECT_EQ(c.speed, line.speed);
        EXPECT_EQ(c.scale, line.scale);
        EXPECT_EQ(c.returnToMenu, line.returnToMenu);
        EXPECT_EQ(c.refusal, line.refusal);
    }
}

// --help and --version are answered whatever else the command line holds, and before it is
// refused; a command line without them is neither answered nor, when it is whole, refused.
TEST(CommandLineTest, HelpAndVersionWinWhereverTheyStand)
{
    const struct {
        std::vector<std::string> args;
        const char* answer; // the answer's first line, or "" for none
    } cases[] = {
        {{"--help", "--replay", "F"}, "Usage: helixir [options]"},
        {{"--replay", "F", "--help"}, "Usage: helixir [options]"},
        {{"--verify", "--help"}, "Usage: helixir [options]"},
        {{"--verify=F", "--replay=G", "--version"}, "helixir 1.0"},
        {{"--speed", "9", "--version", "--help"}, "Usage: helixir [options]"},
        {{"--replay", "F"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        CommandLine line;
        parse(c.args, line);
        std::FILE* out = std::tmpfile();
        const bool answered = answerCommandLine(line, out);
        std::string printed(static_cast<std::size_t>(std::ftell(out)), '\0');
        std::rewind(out);
        printed.resize(std::fread(printed.data(), 1, printed.size(), out));
        std::fclose(out);
        EXPECT_EQ(*c.answer != '\0', answered);
        EXPECT_EQ(c.answer, printed.substr(0, printed.find('\n')));
    }
}

TEST(CommandLineTest, HelpListsEveryOptionOnALineOfItsOwn)
{
    const std::string help = commandLineHelp();
    EXPECT_EQ(0u, help.find("Usage: helixir [options]\n"));
    for (std::size_t i = 0; i < kCommandLineOptionCount; ++i) {
        const CommandLineOption& option = kCommandLineOptions[i];
        const std::size_t at = help.find(std::string("\n  ") + option.name);
        ASSERT_NE(std::string::npos, at) << option.name;
        const std::size_t end = help.find('\n', at + 1);
        EXPECT_NE(std::string::npos, help.substr(at, end - at).find(option.help)) << option.name;
    }
}

} // namespace
