#pragma once
#include <string>
#include <vector>

// The player's settings, as the settings file gives them (defaults where it says nothing).
struct Settings {
    static constexpr int MAX_VOLUME = 128;
    static constexpr int MIN_SCALE = 1;
    static constexpr int MAX_SCALE = 8;
    static constexpr int DEFAULT_SCALE = 3;

    // One button's keys as the file lists them ("key_b = space, return" gives button "b").
    struct Binding {
        std::string button;
        std::vector<std::string> keys;
        int line;
    };

    int volume = MAX_VOLUME; // music and sounds, 0..128
    bool fullscreen = false;
    int scale = DEFAULT_SCALE; // the window is scale times the screen
    bool scaleGiven = false;   // the file names a scale (the environment wins otherwise)
    std::vector<Binding> bindings;
};

// The settings file: "key = value" lines, "#" starting a comment line, blank lines ignored, keys
// in any case, CR-LF line ends accepted. A later line for the same key wins. Each line that
// cannot be used is named in a message "path:line: reason" and the rest of the file still counts.
// The lines are kept as read, so that writing back changes only the values the game changed and
// keeps the player's comments, order and key lists.
class SettingsFile
{
  public:
    // Keys that bind a game button start with this, followed by the button's name.
    static constexpr const char* KEY_PREFIX = "key_";

    std::string path;
    std::vector<std::string> lines; // the file as read, without line ends
    Settings settings;
    // What could not be used, one line each, for standard error.
    std::vector<std::string> messages;
    // Checks of the button and key names of a binding, given by the layer that knows them;
    // without them every name is taken. An unknown button makes the line an unknown setting;
    // an unknown key is named and left out of the list.
    bool (*knownButton)(const std::string& button) = nullptr;
    bool (*knownKey)(const std::string& key) = nullptr;

    // Reads the file at path. A missing file (or folder) gives the defaults without a message; a
    // file that cannot be read gives the defaults and a message. Returns whether it was read.
    bool load(const std::string& path);

    // Reads settings from lines (numbered from 1 in messages), over the defaults.
    void parse(const std::vector<std::string>& fileLines);

    // Sets the volume and fullscreen lines to these values (adding lines, or the commented
    // template for a new file, where there are none) and replaces the file atomically: a
    // temporary file, flushed, renamed over it. The folder is made when missing. Returns false,
    // with errno telling why, when the file could not be written; the old file is then untouched.
    bool save(int volume, bool fullscreen);

    // The words the file uses for on and off.
    static const char* onOff(bool on) { return on ? "on" : "off"; }
};
