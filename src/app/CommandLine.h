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
};

// One option of the command line, with its one-line help. A name with a single dash is a letter
// option: any argument that starts with "-" or "/" followed by that letter counts ("-r", "/r",
// "-rx"). A name with two dashes must match the whole argument; an option with a value takes it
// from the next argument or after "=" ("--scale 2", "--scale=2").
struct CommandLineOption {
    const char* name;
    const char* valueName; // null for an option without a value
    const char* help;
    // Notes the option in the command line; false when its value is not accepted.
    bool (*apply)(CommandLine& line, const char* value);
};

// Every option, in the order --help lists them.
extern const CommandLineOption kCommandLineOptions[];
extern const std::size_t kCommandLineOptionCount;

// The program's name and version as --version prints them.
constexpr const char* kVersionText = "helixir 1.0";

// Reads the arguments after the program name. An argument that starts with "-" or "/" and is no
// option, or an option whose value is missing or not accepted, prints "Invalid Parameter: %s!"
// and a newline on messages, and parsing goes on; other arguments are ignored silently.
CommandLine parseCommandLine(int argc, char** argv, std::FILE* messages);

// The text --help prints: a usage line and every option on a line of its own.
std::string commandLineHelp();

// Prints the help or the version when the command line asks for one (help first). Returns
// whether it did: the program then ends with status 0 without starting.
bool answerCommandLine(const CommandLine& line, std::FILE* out);
