/*
 * Parses the game's command line against the kCommandLineOptions table, whose rows each carry an
 * apply function that sets one field of CommandLine. parseCommandLine looks up each argument as a
 * one-letter option or a long option. It takes a value from "=" or from the next argument, checks
 * it with accepted, and then applies it or hands it to unaccepted. Conflicts between options are
 * checked last and stored in refusal. The caller then uses answerCommandLine to print help or the
 * version, and refuseCommandLine to print the refusal and get exit code 2. commandLineHelp builds
 * its text from the same table.
 */
#include "app/CommandLine.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{

// Every row's apply shares one signature, taking the value's text and its checked number; each of
// these uses at most one of them and sets a single field.
void applyReturnToMenu(CommandLine& line, const char*, int)
{
    line.returnToMenu = true;
}

void applyHelp(CommandLine& line, const char*, int)
{
    line.showHelp = true;
}

void applyVersion(CommandLine& line, const char*, int)
{
    line.showVersion = true;
}

void applyFullscreen(CommandLine& line, const char*, int)
{
    line.fullscreen = true;
}

void applyWindow(CommandLine& line, const char*, int)
{
    line.fullscreen = false;
}

void applyScale(CommandLine& line, const char*, int scale)
{
    line.scale = scale;
}

void applyReplay(CommandLine& line, const char* file, int)
{
    line.replay = file;
}

void applyVerify(CommandLine& line, const char* file, int)
{
    line.verify = file;
}

// The number was already held to the row's range of 1 to 8, so the cast never sees a negative
// value.
void applySpeed(CommandLine& line, const char*, int speed)
{
    line.speed = static_cast<unsigned>(speed);
}

void applyWorld(CommandLine& line, const char*, int)
{
    line.world = true;
}

// Whether the value is one the option takes; a number is also given back.
bool accepted(const CommandLineOption& option, const char* value, int& number)
{
    // A file value only has to be non-empty; whether the file exists is not checked here.
    if (option.value == OptionValue::File) {
        return *value != '\0';
    }
    // A whole number in range, and nothing after it.
    char* end = nullptr;
    // "2x" stops at "x" and "" leaves end at value, and both are refused; strtol still skips
    // leading spaces and takes a sign, so "+3" gives 3.
    const long n = std::strtol(value, &end, 10);
    if (end == value || *end != '\0' || n < option.min || n > option.max) {
        return false;
    }
    number = static_cast<int>(n);
    return true;
}

const CommandLineOption* findLetterOption(const char* arg)
{
    // Only the second character is compared, so "-r", "/r" and also "-rx" count as -r; a lone "-"
    // or "/" and anything starting with "--" fall through to the long-option path.
    if ((arg[0] != '-' && arg[0] != '/') || arg[1] == '-' || arg[1] == '\0') {
        return nullptr;
    }
    for (std::size_t i = 0; i < kCommandLineOptionCount; ++i) {
        const CommandLineOption& option = kCommandLineOptions[i];
        if (option.name[1] != '-' && option.name[1] == arg[1]) {
            return &option;
        }
    }
    return nullptr;
}

// A long option by the name before any "=".
const CommandLineOption* findLongOption(const char* arg, std::size_t nameLength)
{
    for (std::size_t i = 0; i < kCommandLineOptionCount; ++i) {
        const CommandLineOption& option = kCommandLineOptions[i];
        // The length test keeps "--ver" from matching "--version"; for "--scale=2" the name length
        // is 7, which matches "--scale".
        if (option.name[1] == '-' && std::strlen(option.name) == nameLength &&
            std::strncmp(option.name, arg, nameLength) == 0) {
            return &option;
        }
    }
    return nullptr;
}

void invalid(std::FILE* messages, const std::string& what)
{
    std::fprintf(messages, "Invalid Parameter: %s!\n", what.c_str());
}

// An option's value was missing (null or empty) or not accepted. An option that chooses what the
// run does refuses the run (the first reason is kept); any other is said and left out.
void unaccepted(CommandLine& line, const CommandLineOption& option, std::FILE* messages, const char* value)
{
    // For --scale=9, which does not choose the run, this prints: --scale takes a whole number from
    // 1 to 8, not "9": the run goes on without it.
    const std::string rule = optionValueRule(option);
    if (option.choosesRun) {
        if (line.refusal.empty()) {
            line.refusal = rule;
        }
        return;
    }
    const std::string given = value && *value ? std::string(", not \"") + value + "\"" : std::string();
    std::fprintf(messages, "%s%s: the run goes on without it\n", rule.c_str(), given.c_str());
}

} // namespace

// Each row: name, value, help, apply, a number's min and max, chooses the run, this run only.
const CommandLineOption kCommandLineOptions[] = {
    {"--help", OptionValue::None, "print this help and exit", applyHelp},
    {"--version", OptionValue::None, "print the version and exit", applyVersion},
    {"--fullscreen", OptionValue::None, "start in fullscreen", applyFullscreen, 0, 0, false, true},
    {"--window", OptionValue::None, "start in a window", applyWindow, 0, 0, false, true},
    {"--scale", OptionValue::Number, "window size, N times 320x240", applyScale, 1, 8, false, true},
    {"--replay", OptionValue::File, "watch a recorded game in the window, with your keys and volume",
     applyReplay, 0, 0, true},
    {"--speed", OptionValue::Number, "with --replay: play it N times as fast", applySpeed, 1, 8, true},
    {"--verify", OptionValue::File, "re-run a recorded game without a window and check its score",
     applyVerify, 0, 0, true},
    {"--world", OptionValue::None, "print the top entries of the world table set in the settings, and exit",
     applyWorld},
    {"-r", OptionValue::None, "return to the handheld's menu program at the end", applyReturnToMenu},
};
// Counted from the table itself, so adding a row needs no change here.
const std::size_t kCommandLineOptionCount = sizeof kCommandLineOptions / sizeof kCommandLineOptions[0];

const char* optionValueName(const CommandLineOption& option)
{
    switch (option.value) {
    case OptionValue::Number: return "N";
    case OptionValue::File: return "FILE";
    case OptionValue::None: break;
    }
    return nullptr;
}

std::string optionValueRule(const CommandLineOption& option)
{
    if (option.value == OptionValue::File) {
        return std::string(option.name) + " needs a file";
    }
    return std::string(option.name) + " takes a whole number from " + std::to_string(option.min) + " to " +
           std::to_string(option.max);
}

CommandLine parseCommandLine(int argc, char** argv, std::FILE* messages)
{
    CommandLine line;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        // Arguments that start with neither "-" nor "/" are skipped without a message.
        if (arg[0] != '-' && arg[0] != '/') {
            continue;
        }
        if (const CommandLineOption* letter = findLetterOption(arg)) {
            letter->apply(line, nullptr, 0);
            continue;
        }
        const char* equals = arg[1] == '-' ? std::strchr(arg, '=') : nullptr;
        const std::size_t nameLength = equals ? static_cast<std::size_t>(equals - arg) : std::strlen(arg);
        const CommandLineOption* option = arg[1] == '-' ? findLongOption(arg, nameLength) : nullptr;
        // An unknown name, a single-dash word that is no letter option, or "=" after an option
        // that takes no value (as in "--help=x") is reported and skipped.
        if (!option || (equals && option->value == OptionValue::None)) {
            invalid(messages, arg);
            continue;
        }
        if (option->value == OptionValue::None) {
            option->apply(line, nullptr, 0);
            continue;
        }
        // "--scale 3" takes "3" and moves past it; in "--scale -2" nothing is taken, so the value
        // is missing, and "-2" is then reported as invalid on the next pass.
        const char* value = nullptr;
        if (equals) {
            value = equals + 1;
        } else if (i + 1 < argc && argv[i + 1][0] != '-') {
            // A next argument that starts with "-" is the next option, not this one's value.
            value = argv[++i];
        }
        int number = 0;
        if (value && accepted(*option, value, number)) {
            option->apply(line, value, number);
        } else {
            unaccepted(line, *option, messages, value);
        }
    }
    // These run only when nothing was refused yet, so the first reason stays; a given --speed is
    // never 0, because its range starts at 1.
    if (line.refusal.empty() && line.replay && line.verify) {
        line.refusal = "--replay and --verify cannot be used together";
    }
    if (line.refusal.empty() && line.speed && !line.replay) {
        line.refusal = "--speed goes with --replay";
    }
    return line;
}

std::string commandLineHelp()
{
    std::string text = "Usage: helixir [options]\n";
    std::size_t width = 0;
    std::vector<std::string> names;
    for (std::size_t i = 0; i < kCommandLineOptionCount; ++i) {
        const CommandLineOption& option = kCommandLineOptions[i];
        const char* value = optionValueName(option);
        // Options with no value show their name alone; width is the longest entry, "--replay FILE"
        // at 13 characters, so "--help" gets 9 spaces before its text.
        names.push_back(value ? std::string(option.name) + " " + value : option.name);
        width = std::max(width, names.back().size());
    }
    for (std::size_t i = 0; i < kCommandLineOptionCount; ++i) {
        const CommandLineOption& option = kCommandLineOptions[i];
        text += "  " + names[i] + std::string(width - names[i].size() + 2, ' ') + option.help;
        if (option.value == OptionValue::Number) {
            text += ", N from " + std::to_string(option.min) + " to " + std::to_string(option.max);
        }
        if (option.thisRunOnly) {
            text += " (this run only)";
        }
        if (option.name[1] != '-') {
            text += std::string(" (also /") + option.name[1] + ")";
        }
        text += "\n";
    }
    text += "A value goes after a space or after '=': --scale 2, --scale=2.\n";
    return text;
}

bool answerCommandLine(const CommandLine& line, std::FILE* out)
{
    // Help takes precedence over the version when both are given; false tells the caller that
    // neither was asked for.
    if (line.showHelp) {
        std::fputs(commandLineHelp().c_str(), out);
    } else if (line.showVersion) {
        std::fprintf(out, "%s\n", kVersionText);
    } else {
        return false;
    }
    std::fflush(out);
    return true;
}

int refuseCommandLine(const CommandLine& line, std::FILE* err)
{
    // 0 lets the run go on; 2 is the exit code for a refused run.
    if (line.refusal.empty()) {
        return 0;
    }
    std::fprintf(err, "%s\n", line.refusal.c_str());
    return 2;
}
