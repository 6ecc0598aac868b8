#include "core/data/SettingsFile.h"

#include "core/data/TextLines.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace
{

std::string trim(const std::string& text)
{
    const auto notSpace = [](unsigned char c) { return !std::isspace(c); };
    const auto begin = std::find_if(text.begin(), text.end(), notSpace);
    const auto end = std::find_if(text.rbegin(), text.rend(), notSpace).base();
    return begin < end ? std::string(begin, end) : std::string();
}

std::string lowered(std::string text)
{
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

// A whole decimal number within [low, high].
bool readNumber(const std::string& text, int low, int high, int& out)
{
    if (text.empty() || text.size() > 4 ||
        !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); })) {
        return false;
    }
    const int n = std::atoi(text.c_str());
    if (n < low || n > high) {
        return false;
    }
    out = n;
    return true;
}

bool readSwitch(const std::string& text, bool& out)
{
    const std::string word = lowered(text);
    if (word == "on" || word == "yes" || word == "true" || word == "1") {
        out = true;
        return true;
    }
    if (word == "off" || word == "no" || word == "false" || word == "0") {
        out = false;
        return true;
    }
    return false;
}

// Key names separated by commas, each trimmed; empty names are dropped.
std::vector<std::string> readList(const std::string& text)
{
    std::vector<std::string> items;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t comma = text.find(',', start);
        if (comma == std::string::npos) {
            comma = text.size();
        }
        const std::string item = trim(text.substr(start, comma - start));
        if (!item.empty()) {
            items.push_back(item);
        }
        start = comma + 1;
    }
    return items;
}

// What a new settings file starts with: how to write it, then the values.
const char* const kTemplate[] = {
    "# Helixir settings. Each line is \"key = value\"; a line starting with # is a comment.",
    "# volume: 0 to 128 (music and sounds). fullscreen: on or off.",
    "# scale: the window's size, 1 to 8 times the game's 320x240 screen.",
    "# Keys: key_BUTTON = SDL key names separated by commas; they replace the game's own keys",
    "# for that button only. For example:",
    "#   key_b = left ctrl, return",
    "# Buttons: up down left right up_left up_right down_left down_right a b x y l r",
    "# start select volume_up volume_down stick_press fullscreen",
};

bool isBinding(const std::string& key)
{
    const std::size_t length = std::strlen(SettingsFile::KEY_PREFIX);
    return key.size() > length && key.compare(0, length, SettingsFile::KEY_PREFIX) == 0;
}

// Makes the folder of path, and its parents, where missing.
bool makeFolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0) {
        return true;
    }
    const std::string folder = path.substr(0, slash);
    struct stat info;
    if (::stat(folder.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) {
            return true;
        }
        errno = ENOTDIR;
        return false;
    }
    if (!makeFolderOf(folder)) {
        return false;
    }
    return ::mkdir(folder.c_str(), 0755) == 0 || errno == EEXIST;
}

} // namespace

bool SettingsFile::load(const std::string& filePath)
{
    path = filePath;
    lines.clear();
    messages.clear();
    settings = Settings();
    struct stat info;
    if (::stat(path.c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR)) {
        return false;
    }
    TextLines text;
    if (!text.load(path)) {
        const int reason = errno;
        messages.push_back(path + ": cannot be read: " + std::strerror(reason ? reason : EINVAL));
        return false;
    }
    std::vector<std::string> read;
    for (std::size_t i = 0; i < text.lineCount(); ++i) {
        read.push_back(text.lineAt(i));
    }
    // The newline that ends the last line leaves an empty line behind it.
    if (!read.empty() && read.back().empty()) {
        read.pop_back();
    }
    parse(read);
    return true;
}

void SettingsFile::parse(const std::vector<std::string>& fileLines)
{
    lines = fileLines;
    for (std::string& line : lines) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int number = static_cast<int>(i + 1);
        const std::string where = path + ":" + std::to_string(number) + ": ";
        const std::string line = trim(lines[i]);
        if (line.empty() || line[0] == '#') {
            continue;
        }
        const std::size_t equals = line.find('=');
        const std::string key =
            equals == std::string::npos ? std::string() : lowered(trim(line.substr(0, equals)));
        if (key.empty()) {
            messages.push_back(where + "not a \"key = value\" line: " + line);
            continue;
        }
        const std::string value = trim(line.substr(equals + 1));
        if (key == "volume") {
            if (!readNumber(value, 0, Settings::MAX_VOLUME, settings.volume)) {
                messages.push_back(where + "volume must be a number from 0 to 128, not \"" + value + "\"");
            }
        } else if (key == "fullscreen") {
            if (!readSwitch(value, settings.fullscreen)) {
                messages.push_back(where + "fullscreen must be on or off, not \"" + value + "\"");
            }
        } else if (key == "scale") {
            if (readNumber(value, Settings::MIN_SCALE, Settings::MAX_SCALE, settings.scale)) {
                settings.scaleGiven = true;
            } else {
                messages.push_back(where + "scale must be a number from 1 to 8, not \"" + value + "\"");
            }
        } else if (isBinding(key) && (!knownButton || knownButton(key.substr(std::strlen(KEY_PREFIX))))) {
            std::vector<std::string> keys;
            const std::vector<std::string> named = readList(value);
            for (const std::string& name : named) {
                if (knownKey && !knownKey(name)) {
                    messages.push_back(where + "no key is called \"" + name + "\"");
                } else {
                    keys.push_back(name);
                }
            }
            if (named.empty()) {
                messages.push_back(where + key + " names no key");
            }
            // A list without a key the game knows leaves the button its own keys.
            if (!keys.empty()) {
                settings.bindings.push_back({key.substr(std::strlen(KEY_PREFIX)), keys, number});
            }
        } else {
            messages.push_back(where + "unknown setting \"" + key + "\"");
        }
    }
}

bool SettingsFile::save(int volume, bool fullscreen)
{
    std::vector<std::string> out = lines;
    if (out.empty()) {
        out.assign(std::begin(kTemplate), std::end(kTemplate));
    }
    const std::pair<const char*, std::string> values[] = {
        {"volume", std::to_string(volume)},
        {"fullscreen", onOff(fullscreen)},
    };
    for (const auto& [key, value] : values) {
        bool found = false;
        for (std::string& line : out) {
            const std::string text = trim(line);
            const std::size_t equals = text.find('=');
            if (text.empty() || text[0] == '#' || equals == std::string::npos ||
                lowered(trim(text.substr(0, equals))) != key) {
                continue;
            }
            line = std::string(key) + " = " + value;
            found = true;
        }
        if (!found) {
            out.push_back(std::string(key) + " = " + value);
        }
    }
    if (!makeFolderOf(path)) {
        return false;
    }
    TextLines text;
    for (const std::string& line : out) {
        text.append(line);
    }
    text.append(""); // the last line ends with a newline too
    if (!text.save(path)) {
        return false;
    }
    lines = out;
    settings.volume = volume;
    settings.fullscreen = fullscreen;
    return true;
}
