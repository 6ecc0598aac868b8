#include "app/CommandLine.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{

// The window's scale: a whole number from 1 to 8.
constexpr int kMinScale = 1;
constexpr int kMaxScale = 8;
// A replay's speed: a whole number from 1 to 8.
constexpr long kMinSpeed = 1;
constexpr long kMaxSpeed = 8;

bool applyReturnToMenu(CommandLine& line, const char*)
{
    line.returnToMenu = true;
    return true;
}

bool applyHelp(CommandLine& line, const char*)
{
    line.showHelp = true;
    return true;
}

bool applyVersion(CommandLine& line, const char*)
{
    line.showVersion = true;
    return true;
}

bool applyFullscreen(CommandLine& line, const char*)
{
    line.fullscreen = true;
    return true;
}

bool applyWindow(CommandLine& line, const char*)
{
    line.fullscreen = false;
    return true;
}

// A whole number from min to max, and nothing after it.
bool wholeNumber(const char* value, long min, long max, long& n)
{
    char* end = nullptr;
    n = std::strtol(value, &end, 10);
    return end != value && *end == '\0' && n >= min && n <= max;
}

bool applyScale(CommandLine& line, const char* value)
{
    long n = 0;
    if (!wholeNumber(value, kMinScale, kMaxScale, n)) {
        return false;
    }
    line.scale = static_cast<int>(n);
    return true;
}

// A file named by a replay option; an empty name is no file.
bool applyFile(std::optional<std::string>& file, const char* value)
{
    if (*value == '\0') {
        return false;
    }
    file = value;
    return true;
}

bool applyReplay(CommandLine& line, const char* value)
{
    return applyFile(line.replay, value);
}

bool applyVerify(CommandLine& line, const char* value)
{
    return applyFile(line.verify, value);
}

bool applySpeed(CommandLine& line, const char* value)
{
    long n = 0;
    if (!wholeNumber(value, kMinSpeed, kMaxSpeed, n)) {
        return false;
    }
    line.speed = static_cast<unsigned>(n);
    return true;
}

const CommandLineOption* findLetterOption(const char* arg)
{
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

// An option's value was missing or not accepted: said, and when the option chooses what the
// run does, the run is refused (the first reason is kept).
void refused(CommandLine& line, const CommandLineOption& option, std::FILE* messages, const std::string& what)
{
    invalid(messages, what);
    if (option.refusal && line.refusal.empty()) {
        line.refusal = option.refusal;
    }
}

} // namespace

const CommandLineOption kCommandLineOptions[] = {
    {"--help", nullptr, "print this help and exit", applyHelp},
    {"--version", nullptr, "print the version and exit", applyVersion},
    {"--fullscreen", nullptr, "start in fullscreen (this run only)", applyFullscreen},
    {"--window", nullptr, "start in a window (this run only)", applyWindow},
    {"--scale", "N", "window size, N times 320x240, N from 1 to 8 (this run only)", applyScale},
    {"--replay", "FILE", "watch a recorded game in the window, with your keys and volume", applyReplay,
     "--replay needs a file"},
    {"--speed", "N", "with --replay: play it N times as fast, N from 1 to 8", applySpeed,
     "--speed takes a whole number from 1 to 8"},
    {"--verify", "FILE", "re-run a recorded game without a window and check its score", applyVerify,
     "--verify needs a file"},
    {"-r", nullptr, "return to the handheld's menu program at the end (also /r)", applyReturnToMenu},
};
const std::size_t kCommandLineOptionCount = sizeof kCommandLineOptions / sizeof kCommandLineOptions[0];

CommandLine parseCommandLine(int argc, char** argv, std::FILE* messages)
{
    CommandLine line;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (arg[0] != '-' && arg[0] != '/') {
            continue;
        }
        if (const CommandLineOption* letter = findLetterOption(arg)) {
            letter->apply(line, nullptr);
            continue;
        }
        const char* equals = arg[1] == '-' ? std::strchr(arg, '=') : nullptr;
        const std::size_t nameLength = equals ? static_cast<std::size_t>(equals - arg) : std::strlen(arg);
        const CommandLineOption* option = arg[1] == '-' ? findLongOption(arg, nameLength) : nullptr;
        if (!option || (equals && !option->valueName)) {
            invalid(messages, arg);
            continue;
        }
        if (!option->valueName) {
            option->apply(line, nullptr);
            continue;
        }
        if (equals) {
            if (!option->apply(line, equals + 1)) {
                refused(line, *option, messages, arg);
            }
            continue;
        }
        // A next argument that starts with "-" is the next option, not this one's value.
        if (i + 1 >= argc || argv[i + 1][0] == '-') {
            refused(line, *option, messages, arg);
            continue;
        }
        const char* value = argv[++i];
        if (!option->apply(line, value)) {
            refused(line, *option, messages, std::string(arg) + " " + value);
        }
    }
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
        names.push_back(option.valueName ? std::string(option.name) + " " + option.valueName : option.name);
        width = std::max(width, names.back().size());
    }
    for (std::size_t i = 0; i < kCommandLineOptionCount; ++i) {
        text += "  " + names[i] + std::string(width - names[i].size() + 2, ' ') +
                kCommandLineOptions[i].help + "\n";
    }
    text += "A value goes after a space or after '=': --scale 2, --scale=2.\n";
    return text;
}

bool answerCommandLine(const CommandLine& line, std::FILE* out)
{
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
    if (line.refusal.empty()) {
        return 0;
    }
    std::fprintf(err, "%s\n", line.refusal.c_str());
    return 2;
}
