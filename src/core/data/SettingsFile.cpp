#include "core/data/SettingsFile.h"

#include "core/data/AtomicFile.h"
#include "core/data/FileLock.h"
#include "core/data/RegularFile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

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
    "# world: the address of a world table to send your games to (http:// or https://); empty,",
    "# as it is unless you set it, nothing is ever sent anywhere.",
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

constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

// The length of the UTF-8 sequence at text[i], or 0 when the byte there does not start a valid
// one.
std::size_t utf8Length(const std::string& text, std::size_t i)
{
    const auto at = [&text](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char c = at(i);
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF; // the range of the byte after the first
    if (c < 0x80) {
        return 1;
    } else if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        low = c == 0xE0 ? 0xA0 : 0x80;
        high = c == 0xED ? 0x9F : 0xBF;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        low = c == 0xF0 ? 0x90 : 0x80;
        high = c == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (i + length > text.size() || at(i + 1) < low || at(i + 1) > high) {
        return 0;
    }
    for (std::size_t k = i + 2; k < i + length; ++k) {
        if (at(k) < 0x80 || at(k) > 0xBF) {
            return 0;
        }
    }
    return length;
}

// The text for a terminal: every byte that is not part of valid UTF-8 written as \xNN.
std::string printable(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = utf8Length(text, i);
        if (length > 0) {
            out.append(text, i, length);
            i += length;
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(text[i]));
            out += escaped;
            ++i;
        }
    }
    return out;
}

// Whether the bytes are UTF-16 text: a UTF-16 byte-order mark, or ASCII characters each with a
// zero byte on the same side.
bool looksLikeUtf16(const std::string& bytes)
{
    if (bytes.compare(0, 2, "\xFF\xFE") == 0 || bytes.compare(0, 2, "\xFE\xFF") == 0) {
        return true;
    }
    constexpr std::size_t kPairs = 32;
    std::size_t zeroFirst = 0, zeroSecond = 0, pairs = 0;
    for (std::size_t i = 0; i + 1 < bytes.size() && pairs < kPairs; i += 2, ++pairs) {
        zeroFirst += bytes[i] == '\0' && bytes[i + 1] != '\0';
        zeroSecond += bytes[i] != '\0' && bytes[i + 1] == '\0';
    }
    return pairs >= 2 && (zeroFirst == pairs || zeroSecond == pairs);
}

// Whether the text is an address a world table can have: http:// or https:// and a host, with no
// spaces, quotes or control bytes (it goes into requests as it is).
bool readWorld(const std::string& text)
{
    const std::string scheme =
        lowered(text.substr(0, text.find("://") == std::string::npos ? 0 : text.find("://")));
    if (scheme != "http" && scheme != "https") {
        return false;
    }
    const std::size_t host = scheme.size() + 3;
    if (text.size() <= host || text[host] == '/') {
        return false;
    }
    return std::none_of(text.begin(), text.end(), [](unsigned char c) {
        return c <= 0x20 || c == 0x7F || c == '"' || c == '\\' || c >= 0x80;
    });
}

// Whether a value is one the game can use for the key (volume and fullscreen: the values the
// game writes back).
bool usable(const std::string& key, const std::string& value)
{
    int number = 0;
    bool on = false;
    if (key == "volume") {
        return readNumber(value, 0, Settings::MAX_VOLUME, number);
    }
    if (key == "fullscreen") {
        return readSwitch(value, on);
    }
    return true;
}

// The first control byte of a line (tabs are spaces), or -1 when it has none.
int controlByteOf(const std::string& line)
{
    for (const char ch : line) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if ((c < 0x20 && c != '\t') || c == 0x7F) {
            return c;
        }
    }
    return -1;
}

// The key of a "key = value" line, in lower case; empty for a blank line, a comment, a line
// with control bytes or one that is not of that form.
std::string keyOf(const std::string& line)
{
    const std::string text = trim(line);
    if (text.empty() || text[0] == '#' || controlByteOf(line) >= 0) {
        return std::string();
    }
    const std::size_t equals = text.find('=');
    return equals == std::string::npos ? std::string() : lowered(trim(text.substr(0, equals)));
}

// A file split into lines, as far as it is read.
struct FileText {
    enum Status { MISSING, UNREADABLE, READ };
    Status status = MISSING;
    int error = 0;      // why it could not be read (an errno)
    bool utf16 = false; // read, but UTF-16 text: not split into lines
    bool byteOrderMark = false;
    std::vector<std::string> lines; // without their ends
    std::vector<std::string> ends;  // "\n", "\r\n", or for the last line "" or "\r"
    bool whole = true;              // false: the file goes on after these lines
    std::string bytes;              // what was read, as it was
};

// Reads at most MAX_BYTES of the file and at most MAX_LINES lines of those; a line cut by the
// byte limit is not kept. Never blocks and reads only a regular file.
FileText readText(const std::string& path)
{
    FileText text;
    struct stat info;
    if (::stat(path.c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR)) {
        return text;
    }
    text.status = FileText::UNREADABLE;
    const int fd = openRegularFile(path);
    if (fd < 0) {
        text.error = errno;
        return text;
    }
    // One byte more than is kept tells whether the file goes on.
    std::string bytes(SettingsFile::MAX_BYTES + 1, '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, &bytes[got], bytes.size() - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            text.error = errno;
            ::close(fd);
            return text;
        }
        if (n == 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    text.status = FileText::READ;
    bytes.resize(got);
    text.bytes = bytes;
    if (bytes.size() > SettingsFile::MAX_BYTES) {
        text.whole = false;
        bytes.resize(SettingsFile::MAX_BYTES);
    }
    if (looksLikeUtf16(bytes)) {
        text.utf16 = true;
        text.whole = false;
        return text;
    }
    std::size_t start = 0;
    if (bytes.compare(0, 3, kByteOrderMark) == 0) {
        text.byteOrderMark = true;
        start = 3;
    }
    while (start < bytes.size()) {
        if (text.lines.size() == SettingsFile::MAX_LINES) {
            text.whole = false;
            break;
        }
        const std::size_t newline = bytes.find('\n', start);
        if (newline == std::string::npos) {
            if (!text.whole) {
                break; // the line goes on beyond what was read
            }
            std::string last = bytes.substr(start);
            const bool cr = last.back() == '\r';
            if (cr) {
                last.pop_back();
            }
            text.lines.push_back(last);
            text.ends.push_back(cr ? "\r" : "");
            break;
        }
        std::string line = bytes.substr(start, newline - start);
        const bool cr = !line.empty() && line.back() == '\r';
        if (cr) {
            line.pop_back();
        }
        text.lines.push_back(line);
        text.ends.push_back(cr ? "\r\n" : "\n");
        start = newline + 1;
    }
    return text;
}

bool sameKeyName(const std::string& a, const std::string& b)
{
    return lowered(a) == lowered(b);
}

// Whether the file may be written: a file nobody may write to is the player's wish to keep it
// as it is, and one this process may not write to is somebody else's.
bool readOnly(const std::string& path)
{
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) {
        return false;
    }
    return (info.st_mode & 0222) == 0 || (::access(path.c_str(), W_OK) != 0 && errno != ENOENT);
}

} // namespace

bool SettingsFile::load(const std::string& filePath)
{
    path = filePath;
    lines.clear();
    whole = true;
    messages.clear();
    settings = Settings();
    const FileText text = readText(path);
    if (text.status == FileText::MISSING) {
        return false;
    }
    if (text.status == FileText::UNREADABLE) {
        messages.push_back(path + ": cannot be read: " + whyUnusable(path, text.error ? text.error : EINVAL));
        return false;
    }
    if (text.utf16) {
        whole = false;
        messages.push_back(
            printable(path) +
            ": the file is in UTF-16: the game reads UTF-8 only, and leaves this file as it is");
        return false;
    }
    parse(text.lines);
    whole = text.whole;
    if (!whole) {
        messages.push_back(path + ":" + std::to_string(lines.size() + 1) +
                           ": the rest of the file is not read: the game reads at most " +
                           std::to_string(MAX_LINES) + " lines and " + std::to_string(MAX_BYTES / 1024) +
                           " KB, and leaves a longer file as it is");
    }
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
    // Messages in the order of their lines, whatever found them.
    std::vector<std::pair<int, std::string>> said;
    std::vector<Settings::Binding> bindings;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int number = static_cast<int>(i + 1);
        const std::string where = path + ":" + std::to_string(number) + ": ";
        const auto say = [&said, number](const std::string& text) { said.emplace_back(number, text); };
        const std::string line = trim(lines[i]);
        const int control = controlByteOf(lines[i]);
        if (control >= 0) {
            char code[8];
            std::snprintf(code, sizeof code, "0x%02X", control);
            say(where + "not a \"key = value\" line: it holds the control byte " + code);
            continue;
        }
        if (line.empty() || line[0] == '#') {
            continue;
        }
        const std::string key = keyOf(line);
        if (key.empty()) {
            say(where + "not a \"key = value\" line: " + line);
            continue;
        }
        const std::string value = trim(line.substr(line.find('=') + 1));
        if (key == "volume") {
            if (readNumber(value, 0, Settings::MAX_VOLUME, settings.volume)) {
                settings.volume -=
                    settings.volume % 2; // the volume steps by 2: an odd one could never reach 0
            } else {
                say(where + "volume must be a number from 0 to 128, not \"" + value + "\"");
            }
        } else if (key == "fullscreen") {
            if (!readSwitch(value, settings.fullscreen)) {
                say(where + "fullscreen must be on or off, not \"" + value + "\"");
            }
        } else if (key == "scale") {
            if (readNumber(value, Settings::MIN_SCALE, Settings::MAX_SCALE, settings.scale)) {
                settings.scaleGiven = true;
            } else {
                say(where + "scale must be a number from 1 to 8, not \"" + value + "\"");
            }
        } else if (key == "world") {
            if (value.empty() || readWorld(value)) {
                settings.world = value;
            } else {
                say(where + "world must be an http:// or https:// address, or nothing, not \"" + value +
                    "\"");
            }
        } else if (isBinding(key) && (!knownButton || knownButton(key.substr(std::strlen(KEY_PREFIX))))) {
            std::vector<std::string> keys;
            const std::vector<std::string> named = readList(value);
            for (const std::string& name : named) {
                if (knownKey && !knownKey(name)) {
                    say(where + "no key is called \"" + name + "\"");
                } else {
                    keys.push_back(name);
                }
            }
            if (named.empty()) {
                say(where + key + " names no key");
            }
            // A list without a key the game knows leaves the button its own keys.
            if (!keys.empty()) {
                const std::string button = key.substr(std::strlen(KEY_PREFIX));
                // A later list for the same button replaces the earlier one.
                bindings.erase(
                    std::remove_if(bindings.begin(), bindings.end(),
                                   [&button](const Settings::Binding& b) { return b.button == button; }),
                    bindings.end());
                bindings.push_back({button, keys, number});
            }
        } else {
            say(where + "unknown setting \"" + key + "\"");
        }
    }

    // A key named for two buttons would press both at once: the later line keeps it.
    for (std::size_t later = 0; later < bindings.size(); ++later) {
        for (const std::string& name : bindings[later].keys) {
            for (std::size_t earlier = 0; earlier < later; ++earlier) {
                std::vector<std::string>& keys = bindings[earlier].keys;
                const auto same = [&name](const std::string& k) { return sameKeyName(k, name); };
                if (std::find_if(keys.begin(), keys.end(), same) == keys.end()) {
                    continue;
                }
                keys.erase(std::remove_if(keys.begin(), keys.end(), same), keys.end());
                said.emplace_back(bindings[later].line,
                                  path + ":" + std::to_string(bindings[later].line) + ": the key \"" + name +
                                      "\" is also named for " + bindings[earlier].button + " on line " +
                                      std::to_string(bindings[earlier].line) + ": it presses " +
                                      bindings[later].button + " only");
            }
        }
    }
    // A button whose every key went to a later line keeps its own keys.
    bindings.erase(std::remove_if(bindings.begin(), bindings.end(),
                                  [](const Settings::Binding& b) { return b.keys.empty(); }),
                   bindings.end());
    settings.bindings = bindings;

    std::stable_sort(said.begin(), said.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [line, text] : said) {
        messages.push_back(printable(text));
    }
}

SettingsFile::SaveReport SettingsFile::save(const Changes& changes, int lockWaitMs)
{
    SaveReport report;
    if (!changes.any()) {
        report.saved = true;
        return report;
    }
    const auto fail = [this, &report](const std::string& why) {
        report.messages.push_back(path + ": the settings could not be saved: " + why);
        return report;
    };
    if (!makeFolderOf(path)) {
        return fail(std::strerror(errno));
    }

    const std::string lockPath = lockPathOf(path);
    const FileLock lock(lockPath, lockWaitMs);
    if (lock.outcome() == FileLock::Outcome::TimedOut) {
        report.messages.push_back("Could not lock " + lockPath + " within " + std::to_string(lockWaitMs) +
                                  " ms: saving without it");
    } else if (lock.outcome() == FileLock::Outcome::Unavailable && lock.error() != EACCES &&
               lock.error() != EROFS) {
        // (In a folder the game may not write to, the failed save below says enough.)
        report.messages.push_back("Could not lock " + lockPath + ": " + lock.problem() +
                                  ": saving without it");
    }
    AtomicFile::removeStaleTemporaries(path);

    // The file as it is now: another copy of the game may have saved its changes meanwhile.
    FileText now = readText(path);
    if (now.status == FileText::UNREADABLE) {
        const int why = now.error ? now.error : EINVAL;
        errno = why;
        return fail(whyUnusable(path, why));
    }
    if (now.utf16) {
        // Said when it was read.
        errno = EILSEQ;
        return report;
    }
    if (!now.whole) {
        errno = EFBIG;
        return fail("the file is longer than the game reads, and stays as it is");
    }
    if (now.status == FileText::MISSING) {
        now.lines.assign(std::begin(kTemplate), std::end(kTemplate));
        now.ends.assign(now.lines.size(), "\n");
    }

    std::vector<std::pair<const char*, std::string>> values;
    if (changes.volume) {
        values.emplace_back("volume", std::to_string(*changes.volume));
    }
    if (changes.fullscreen) {
        values.emplace_back("fullscreen", onOff(*changes.fullscreen));
    }
    // New lines end as the file's lines do.
    const std::string newEnd = !now.ends.empty() && now.ends.front() == "\r\n" ? "\r\n" : "\n";
    for (const auto& [key, value] : values) {
        // Only the line the game takes the value from: the last one of the key with a usable
        // value. Lines it could not use stay as the player wrote them.
        bool found = false;
        for (std::size_t i = now.lines.size(); i-- > 0;) {
            const std::string& line = now.lines[i];
            if (keyOf(line) == key && usable(key, trim(line.substr(line.find('=') + 1)))) {
                now.lines[i] = std::string(key) + " = " + value;
                found = true;
                break;
            }
        }
        if (!found) {
            if (!now.ends.empty() && (now.ends.back().empty() || now.ends.back() == "\r")) {
                now.ends.back() = newEnd; // the last line gets the line end it lacked
            }
            now.lines.push_back(std::string(key) + " = " + value);
            now.ends.push_back(newEnd);
        }
    }

    std::string bytes = now.byteOrderMark ? kByteOrderMark : "";
    for (std::size_t i = 0; i < now.lines.size(); ++i) {
        bytes += now.lines[i] + now.ends[i];
    }
    // A file that already says so is not written (a read-only one included).
    const bool unchanged = now.status == FileText::READ && bytes == now.bytes;
    if (!unchanged && now.status == FileText::READ && readOnly(path)) {
        errno = EACCES;
        return fail("the file is read-only, and stays as it is");
    }
    if (!unchanged && !AtomicFile::replace(path, bytes)) {
        const int why = errno;
        const std::string words = whyUnusable(path, why);
        errno = why;
        return fail(words);
    }

    report.saved = true;
    lines = now.lines;
    whole = true;
    if (changes.volume) {
        settings.volume = *changes.volume;
    }
    if (changes.fullscreen) {
        settings.fullscreen = *changes.fullscreen;
    }
    return report;
}
