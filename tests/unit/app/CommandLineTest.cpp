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
