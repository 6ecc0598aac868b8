/*
 * Checks the command-line parser against tables of argument lists: what each run prints, the flags
 * and values it sets, and the refusal it records. It then checks that --help and --version win,
 * that the help text gives each entry of kCommandLineOptions a line of its own, and that the man
 * page agrees with the same table. parse() captures printed output through a temporary file.
 * readManPage and plainRoff turn roff into plain text grouped by section and by option entry, and
 * names() checks for mentions as whole words.
 */
#include "app/CommandLine.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace
{

// Parses the arguments (after a program name) and returns what was printed.
std::string parse(const std::vector<std::string>& args, CommandLine& line)
{
    // argv[0] is a program name ahead of the arguments. The const_casts only lend args' strings,
    // which outlive the call because args is held by reference.
    std::vector<char*> argv{const_cast<char*>("helixir")};
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    // A tmpfile takes the place of the output stream so the messages can be read back. ftell after
    // parsing gives their length, rewind returns to the start, and fread's count trims the string
    // if fewer bytes come back.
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
    // Each row gives the arguments and what parse must leave. fullscreen is unset unless
    // --fullscreen or --window appears, and scale is 0 when unset or rejected. The rows show that
    // -r and /r act alike, that the later --window/--fullscreen or --scale wins, and that each bad
    // option is reported while later good ones still count. A scale that is out of range, not a
    // whole number or missing is reported and dropped.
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
        {{"--scale", "9"},
         false,
         false,
         false,
         std::nullopt,
         0,
         "--scale takes a whole number from 1 to 8, not \"9\": the run goes on without it\n"},
        {{"--scale", "0"},
         false,
         false,
         false,
         std::nullopt,
         0,
         "--scale takes a whole number from 1 to 8, not \"0\": the run goes on without it\n"},
        {{"--scale", "2x"},
         false,
         false,
         false,
         std::nullopt,
         0,
         "--scale takes a whole number from 1 to 8, not \"2x\": the run goes on without it\n"},
        {{"--scale="},
         false,
         false,
         false,
         std::nullopt,
         0,
         "--scale takes a whole number from 1 to 8: the run goes on without it\n"},
        {{"--scale"},
         false,
         false,
         false,
         std::nullopt,
         0,
         "--scale takes a whole number from 1 to 8: the run goes on without it\n"},
        {{"--help=yes"}, false, false, false, std::nullopt, 0, "Invalid Parameter: --help=yes!\n"},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const std::string& a : c.args) {
            joined += a + " ";
        }
        // The joined arguments label any failing expectation, so a failure names its row.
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
    // refusal holds the message for a refused run, apart from what is printed: a missing file for
    // --replay or --verify, a --speed outside 1 to 8 or without --replay, or both --replay and
    // --verify together. As the rows show, an unusable --scale is printed, not refused, and
    // "--speed=2" alone keeps speed 2 while being refused.
    const Case cases[] = {
        {{"--replay", "a.hxr"}, "a.hxr", none, std::nullopt, 0, false, "", ""},
        {{"--replay=a.hxr"}, "a.hxr", none, std::nullopt, 0, false, "", ""},
        {{"--replay=a.hxr", "--speed=3"}, "a.hxr", none, 3u, 0, false, "", ""},
        {{"--speed", "8", "--replay", "/x/a b.hxr"}, "/x/a b.hxr", none, 8u, 0, false, "", ""},
        {{"--verify", "a.hxr"}, none, "a.hxr", std::nullopt, 0, false, "", ""},
        {{"--verify=/tmp/a.hxr", "--scale=2"}, none, "/tmp/a.hxr", std::nullopt, 2, false, "", ""},
        {{"--scale", "-r"},
         none,
         none,
         std::nullopt,
         0,
         true,
         "--scale takes a whole number from 1 to 8: the run goes on without it\n",
         ""},
        {{"--scale", "--window", "-r"},
         none,
         none,
         std::nullopt,
         0,
         true,
         "--scale takes a whole number from 1 to 8: the run goes on without it\n",
         ""},
        {{"--replay", "--verify", "a.hxr"},
         none,
         "a.hxr",
         std::nullopt,
         0,
         false,
         "",
         "--replay needs a file"},
        {{"--verify", "-"},
         none,
         none,
         std::nullopt,
         0,
         false,
         "Invalid Parameter: -!\n",
         "--verify needs a file"},
        {{"--verify="}, none, none, std::nullopt, 0, false, "", "--verify needs a file"},
        {{"--replay", "a", "--speed", "0"},
         "a",
         none,
         std::nullopt,
         0,
         false,
         "",
         "--speed takes a whole number from 1 to 8"},
        {{"--replay", "a", "--speed", "-2"},
         "a",
         none,
         std::nullopt,
         0,
         false,
         "Invalid Parameter: -2!\n",
         "--speed takes a whole number from 1 to 8"},
        {{"--replay"}, none, none, std::nullopt, 0, false, "", "--replay needs a file"},
        {{"--verify"}, none, none, std::nullopt, 0, false, "", "--verify needs a file"},
        {{"--replay=a", "--speed"},
         "a",
         none,
         std::nullopt,
         0,
         false,
         "",
         "--speed takes a whole number from 1 to 8"},
        {{"--replay=a", "--speed=9"},
         "a",
         none,
         std::nullopt,
         0,
         false,
         "",
         "--speed takes a whole number from 1 to 8"},
        {{"--replay", "--verify"}, none, none, std::nullopt, 0, false, "", "--replay needs a file"},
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
         "--scale takes a whole number from 1 to 8, not \"9\": the run goes on without it\nInvalid "
         "Parameter: --bogus!\n",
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
        // parse's own output is discarded here. answerCommandLine writes to a fresh tmpfile, so
        // only its answer is compared. In the fifth row both flags are present and the help is the
        // answer.
        std::FILE* out = std::tmpfile();
        const bool answered = answerCommandLine(line, out);
        std::string printed(static_cast<std::size_t>(std::ftell(out)), '\0');
        std::rewind(out);
        printed.resize(std::fread(printed.data(), 1, printed.size(), out));
        std::fclose(out);
        // An empty expected answer means the call returns false and prints nothing, since with no
        // newline substr takes the whole text.
        EXPECT_EQ(*c.answer != '\0', answered);
        EXPECT_EQ(c.answer, printed.substr(0, printed.find('\n')));
    }
}

// Whether `text` names the option `name` as a word of its own ("--replay" in "With --replay:",
// but not "-r" in "--replay").
bool names(const std::string& text, const std::string& name)
{
    // Each occurrence is tried in turn, starting one past the last, so a hit inside a longer word
    // does not hide a later whole-word hit. A start counts at offset 0 or after a space,
    // parenthesis, bracket, comma or bar. An end counts unless a letter, digit, '-' or '='
    // follows. Example: in "--replay=a", "--replay" fails because '=' follows.
    for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
        const bool startsWord = at == 0 || std::string(" ([,|").find(text[at - 1]) != std::string::npos;
        const std::size_t end = at + name.size();
        const bool endsWord = end == text.size() || !(std::isalnum(static_cast<unsigned char>(text[end])) ||
                                                      text[end] == '-' || text[end] == '=');
        if (startsWord && endsWord) {
            return true;
        }
    }
    return false;
}

// An option's name and value as --help and the man page write it: "--scale N", "-r".
std::string nameAndValue(const CommandLineOption& option)
{
    // A null value name leaves the bare option name. Otherwise the name and value name are joined
    // by one space.
    const char* value = optionValueName(option);
    return value ? std::string(option.name) + " " + value : std::string(option.name);
}

TEST(CommandLineTest, HelpListsEveryOptionOnALineOfItsOwn)
{
    const std::string help = commandLineHelp();
    // The usage line must open the text, at offset 0.
    EXPECT_EQ(0u, help.find("Usage: helixir [options]\n"));
    for (std::size_t i = 0; i < kCommandLineOptionCount; ++i) {
        const CommandLineOption& option = kCommandLineOptions[i];
        SCOPED_TRACE(option.name);
        // The leading newline and two spaces, and the two trailing spaces, keep one option's form
        // from matching inside another's line.
        const std::size_t at = help.find("\n  " + nameAndValue(option) + "  ");
        ASSERT_NE(std::string::npos, at);
        const std::size_t end = help.find('\n', at + 1);
        const std::string line = help.substr(at + 1, end - at - 1);
        EXPECT_NE(std::string::npos, line.find(option.help));
        const std::string range =
            "N from " + std::to_string(option.min) + " to " + std::to_string(option.max);
        // Comparing the two booleans checks both directions. The range phrase must appear exactly
        // when the option takes a number, and "(this run only)" exactly when the table marks it
        // so.
        EXPECT_EQ(option.value == OptionValue::Number, line.find(range) != std::string::npos) << line;
        EXPECT_EQ(option.thisRunOnly, line.find("(this run only)") != std::string::npos) << line;
        // A short option, whose second character is not '-', must also name its slash alias on
        // that line, as "-r" names "/r".
        if (option.name[1] != '-') {
            EXPECT_NE(std::string::npos, line.find(std::string("(also /") + option.name[1] + ")")) << line;
        }
    }
}

// dist/helixir.6, read as plain text: each line of roff with its font requests and escapes
// taken off, grouped by section (.SH) and, in OPTIONS, by entry (.TP, then its heading line).
struct ManPage {
    std::map<std::string, std::string> sections; // the text of each section
    struct Entry {
        std::vector<std::string> forms; // the heading's names: "--scale N", "-r", "/r"
        std::string text;
    };
    std::vector<Entry> options;
    std::string afterOptions; // the paragraphs after the last entry
};

// A roff line as it reads: "\-" is "-"; ".BR a b" sets its arguments in turn without spaces,
// ".B a b" with them.
std::string plainRoff(const std::string& line)
{
    std::string text;
    // A request line is split at its first space into the request name and its arguments. Double
    // quotes keep spaces inside one argument, and an empty quoted pair still yields an argument
    // because a quote sets inArg.
    if (!line.empty() && line[0] == '.') {
        const std::size_t space = line.find(' ');
        const std::string request =
            line.substr(1, space == std::string::npos ? std::string::npos : space - 1);
        std::vector<std::string> args;
        std::string arg;
        bool quoted = false;
        bool inArg = false;
        for (std::size_t k = space == std::string::npos ? line.size() : space + 1; k < line.size(); ++k) {
            const char c = line[k];
            if (c == '"') {
                quoted = !quoted;
                inArg = true;
            } else if (c == ' ' && !quoted) {
                if (inArg) {
                    args.push_back(arg);
                }
                arg.clear();
                inArg = false;
            } else {
                arg += c;
                inArg = true;
            }
        }
        if (inArg) {
            args.push_back(arg);
        }
        // Two-letter requests join their arguments with no space; one-letter requests join them
        // with spaces. Example: ".BR \-r ," becomes "-r,", while ".B a b" becomes "a b".
        const bool alternating = request.size() == 2;
        for (std::size_t k = 0; k < args.size(); ++k) {
            text += (k > 0 && !alternating ? " " : "") + args[k];
        }
    } else {
        text = line;
    }
    // The search restarts at the same offset. That spot now holds the single "-", so no character
    // is examined twice and no replacement repeats.
    for (std::size_t at = text.find("\\-"); at != std::string::npos; at = text.find("\\-", at)) {
        text.replace(at, 2, "-");
    }
    return text;
}

ManPage readManPage(const std::string& path)
{
    ManPage page;
    std::ifstream in(path);
    std::string line;
    std::string section;
    // where tracks the position within OPTIONS. It is Text before any entry, Heading right after
    // .TP, Entry for the entry's body, and After once a .PP ends the entries. Each new .SH resets
    // it to Text.
    enum { Text, Heading, Entry, After } where = Text;
    while (std::getline(in, line)) {
        if (line.rfind(".SH ", 0) == 0) {
            section = line.substr(4);
            where = Text;
            continue;
        }
        if (section == "OPTIONS" && line == ".TP") {
            page.options.emplace_back();
            where = Heading;
            continue;
        }
        // Inside OPTIONS, a .PP after any entry starts the closing paragraphs, which the test
        // reads for what missing values do. A .PP before the first entry is skipped by the next
        // check.
        if (section == "OPTIONS" && line == ".PP" && where != Text) {
            where = After;
            continue;
        }
        // Layout requests carry no words and are dropped. Every other line joins its section's
        // text, and lines before the first .SH go under an empty section name.
        if (line == ".TP" || line == ".PP" || line == ".br") {
            continue;
        }
        const std::string text = plainRoff(line);
        page.sections[section] += text + " ";
        if (where == Heading) {
            // The heading is cut at each ", " into forms, so "-r, /r" gives "-r" and "/r". When no
            // comma is left, substr takes the rest of the line.
            for (std::size_t from = 0;;) {
                const std::size_t comma = text.find(", ", from);
                page.options.back().forms.push_back(text.substr(from, comma - from));
                if (comma == std::string::npos) {
                    break;
                }
                from = comma + 2;
            }
            where = Entry;
        } else if (where == Entry) {
            page.options.back().text += text + " ";
        } else if (where == After) {
            page.afterOptions += text + " ";
        }
    }
    return page;
}

// The sentences of a text (split after ". ").
std::vector<std::string> sentences(const std::string& text)
{
    std::vector<std::string> out;
    // Text with no ". " comes back whole, and a trailing ". " ends the loop with nothing after it.
    // Example: "A b. C d. " gives "A b" and "C d".
    for (std::size_t from = 0; from < text.size();) {
        const std::size_t stop = text.find(". ", from);
        out.push_back(text.substr(from, stop == std::string::npos ? std::string::npos : stop - from));
        if (stop == std::string::npos) {
            break;
        }
        from = stop + 2;
    }
    return out;
}

// The man page tells of every option of the table as the table does, and of no other: its name
// and value, a number's range, whether it is for this run only, the options its help names, and
// what a missing or unusable value does.
TEST(CommandLineTest, TheManPageDescribesEveryOptionAsTheTableDoes)
{
    // The entries and the closing sentences are read once, for use with every option.
    const ManPage page = readManPage(HELIXIR_SOURCE_DIR "/dist/helixir.6");
    ASSERT_FALSE(page.options.empty()) << "no OPTIONS entries in dist/helixir.6";
    const std::vector<std::string> closing = sentences(page.afterOptions);

    for (std::size_t i = 0; i < kCommandLineOptionCount; ++i) {
        const CommandLineOption& option = kCommandLineOptions[i];
        SCOPED_TRACE(option.name);
        const std::string form = nameAndValue(option);
        const ManPage::Entry* entry = nullptr;
        // Each option must have exactly one entry whose forms include its name and value. A second
        // match is reported as a duplicate.
        for (const ManPage::Entry& e : page.options) {
            if (std::find(e.forms.begin(), e.forms.end(), form) != e.forms.end()) {
                EXPECT_EQ(nullptr, entry) << "two entries for " << form;
                entry = &e;
            }
        }
        ASSERT_NE(nullptr, entry) << "no entry for " << form;
        // SYNOPSIS must name every option as a word. An option with a value must also appear there
        // together with its value name.
        EXPECT_TRUE(names(page.sections.at("SYNOPSIS"), option.name)) << page.sections.at("SYNOPSIS");
        if (optionValueName(option)) {
            EXPECT_NE(std::string::npos, page.sections.at("SYNOPSIS").find(form));
        }
        if (option.name[1] != '-') {
            const std::string alias = std::string("/") + option.name[1];
            EXPECT_NE(entry->forms.end(), std::find(entry->forms.begin(), entry->forms.end(), alias));
        }
        const std::string range = std::to_string(option.min) + " to " + std::to_string(option.max);
        EXPECT_EQ(option.value == OptionValue::Number, entry->text.find(range) != std::string::npos)
            << entry->text;
        EXPECT_EQ(option.thisRunOnly, entry->text.find("this run only") != std::string::npos) << entry->text;
        // Every long option named as a word in this option's help text must also be named in its
        // man page entry.
        for (std::size_t k = 0; k < kCommandLineOptionCount; ++k) {
            const std::string other = kCommandLineOptions[k].name;
            if (k != i && other[1] == '-' && names(option.help, other)) {
                EXPECT_TRUE(names(entry->text, other)) << "the help names " << other << ": " << entry->text;
            }
        }
        // What a missing or unusable value does: a refused run ends with status 2, any other
        // option's value is said and the run goes on.
        if (option.value != OptionValue::None) {
            // Only closing sentences that name the option count. An option that chooses the run
            // must be described as ending with status 2 and any other as going on, never both or
            // neither.
            bool refused = false;
            bool goesOn = false;
            for (const std::string& sentence : closing) {
                if (names(sentence, option.name)) {
                    refused = refused || sentence.find("status 2") != std::string::npos;
                    goesOn = goesOn || sentence.find("goes on") != std::string::npos;
                }
            }
            EXPECT_EQ(option.choosesRun, refused) << page.afterOptions;
            EXPECT_EQ(!option.choosesRun, goesOn) << page.afterOptions;
        }
    }

    // No entry for an option the table does not have.
    for (const ManPage::Entry& e : page.options) {
        // Every form in every entry must be some option's name and value, or a short option's
        // slash alias.
        for (const std::string& f : e.forms) {
            bool known = false;
            for (std::size_t i = 0; i < kCommandLineOptionCount; ++i) {
                const CommandLineOption& option = kCommandLineOptions[i];
                known = known || f == nameAndValue(option) ||
                        (option.name[1] != '-' && f == std::string("/") + option.name[1]);
            }
            EXPECT_TRUE(known) << "dist/helixir.6 has an entry for " << f
                               << ", which no option of the table is";
        }
    }
}

} // namespace
