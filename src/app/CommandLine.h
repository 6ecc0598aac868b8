#pragma once
#include <cstdio>
#include <optional>
#include <string>

// What the command line asks of this run.
struct CommandLine {
    // -r (also /r, -rx): back to the handheld's menu program at the end.
    bool returnToMenu = false;
    // --help and --version: answer and end before anything starts.
    bool showHelp = false;
    bool showVersion = false;
    // --fullscreen (true) or --window (false): this run only, over the settings file.
    std::optional<bool> fullscreen;
    // --scale N: the window's size as a multiple of the screen, this run only; 0 when not given.
    int scale = 0;
    // --replay FILE: watch a recorded game; --verify FILE: re-run one without a window and check
    // its score; --speed N (1 to 8, with --replay): watch it N times as fast.
    std::optional<std::string> replay;
    std::optional<std::string> verify;
    std::optional<unsigned> speed;
    // --world: print the top of the world table the settings name, and end.
    bool world = false;
    // What is wrong with an option that chooses what the run does (--replay, --verify, --speed)
    // when its value is missing or not accepted (the first one found), or when they do not go
    // together; empty when nothing is. The run does not start then.
    std::string refusal;
};

// What an option's value must be.
enum class OptionValue {
    None,   // the option takes no value
    Number, // a whole number from the option's min to its max ("N")
    File,   // a file's name, not empty ("FILE")
};

// One option of the command line: --help's line, the man page's entry (tests hold dist/helixir.6
// to this table) and how it is read all come from here. A name with a single dash is a letter
// option: any argument that starts with "-" or "/" followed by that letter counts ("-r", "/r",
// "-rx"). A name with two dashes must match the whole argument; an option with a value takes it
// after "=" ("--scale=2") or from the next argument ("--scale 2") unless that one starts with
// "-": a forgotten value never swallows the option after it.
struct CommandLineOption {
    const char* name;
    OptionValue value;
    // What it does, for --help; the range of a number, "(this run only)" and a letter option's
    // "(also /r)" are added from the fields below.
    const char* help;
    // Notes the option in the command line, with its value once accepted: the file's name, or the
    // number (also as `number`).
    void (*apply)(CommandLine& line, const char* text, int number);
    // The range of a number.
    int min = 0;
    int max = 0;
    // Whether the option chooses what the run does (--replay, --speed, --verify): a missing or
    // unaccepted value refuses the run. Any other option's is said, and the run goes on without it.
    bool choosesRun = false;
    // Whether it counts for this run only, over the settings file.
    bool thisRunOnly = false;
};

// Every option, in the order --help lists them.
extern const CommandLineOption kCommandLineOptions[];
extern const std::size_t kCommandLineOptionCount;

// The value's name in --help and the man page: "N", "FILE", or null for an option without one.
const char* optionValueName(const CommandLineOption& option);

// What is said when an option's value is missing or not accepted: "--scale takes a whole number
// from 1 to 8", "--replay needs a file".
std::string optionValueRule(const CommandLineOption& option);

// The program's name and version as --version prints them.
constexpr const char* kVersionText = "helixir 1.0";

// Reads the arguments after the program name, the same way for every kind of run. An argument
// that starts with "-" or "/" and is no option prints "Invalid Parameter: %s!" and a newline on
// `messages`; so does a value given to an option without one ("--help=yes"). A missing or
// unaccepted value of an option that chooses the run becomes the refusal (said by
// refuseCommandLine); of another option, its rule is said on `messages` and the run goes on
// without the option. Parsing always goes on; other arguments are ignored silently.
CommandLine parseCommandLine(int argc, char** argv, std::FILE* messages);

// The text --help prints: a usage line and every option on a line of its own.
std::string commandLineHelp();

// Prints the help or the version when the command line asks for one (help first). Returns
// whether it did: the program then ends with status 0 without starting.
bool answerCommandLine(const CommandLine& line, std::FILE* out);

// When the command line cannot be carried out (see CommandLine::refusal), says why on `err` and
// returns the exit status, 2; otherwise returns 0. Asked after answerCommandLine: --help and
// --version win whatever else is there.
int refuseCommandLine(const CommandLine& line, std::FILE* err);
