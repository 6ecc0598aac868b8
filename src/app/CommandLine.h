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
    // What is wrong with an option that chooses what the run does (--replay, --verify, --speed)
    // when its value is missing or not accepted, or when they do not go together; empty when
    // nothing is. The run does not start then.
    std::string refusal;
};

// One option of the command line, with its one-line help. A name with a single dash is a letter
// option: any argument that starts with "-" or "/" followed by that letter counts ("-r", "/r",
// "-rx"). A name with two dashes must match the whole argument; an option with a value takes it
// after "=" ("--scale=2") or from the next argument ("--scale 2") unless that one starts with
// "-": a forgotten value never swallows the option after it.
struct CommandLineOption {
    const char* name;
    const char* valueName; // null for an option without a value
    const char* help;
    // Notes the option in the command line; false when its value is not accepted.
    bool (*apply)(CommandLine& line, const char* value);
    // Said (and the run not started) when the value is missing or not accepted; null for an
    // option the run goes on without.
    const char* refusal = nullptr;
};

// Every option, in the order --help lists them.
extern const CommandLineOption kCommandLineOptions[];
extern const std::size_t kCommandLineOptionCount;

// The program's name and version as --version prints them.
constexpr const char* kVersionText = "helixir 1.0";

// Reads the arguments after the program name, the same way for every kind of run. An argument
// that starts with "-" or "/" and is no option, or an option whose value is missing or not
// accepted, prints "Invalid Parameter: %s!" and a newline on messages, and parsing goes on;
// other arguments are ignored silently.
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
