#pragma once
#include <cstddef>
#include <optional>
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

    int volume = MAX_VOLUME; // music and sounds, 0..128, even (the volume steps by 2)
    bool fullscreen = false;
    int scale = DEFAULT_SCALE; // the window is scale times the screen
    bool scaleGiven = false;   // the file names a scale (the environment wins otherwise)
    // One list per button (a later line for the same button replaces an earlier one), and no
    // key in two lists (the later line keeps it).
    std::vector<Binding> bindings;
    // The world table the player's games are sent to ("http://..." or "https://..."); empty, as by
    // default: nothing is ever sent anywhere.
    std::string world;
};

// The settings file: "key = value" lines, "#" starting a comment line, blank lines ignored, keys
// in any case, CR-LF line ends and a UTF-8 byte-order mark accepted, tabs counting as spaces. A
// later line for the same key wins. Each line that cannot be used is named in a message
// "path:line: reason" (bytes that are not UTF-8 written as \xNN) and the rest of the file still
// counts. A UTF-16 file (a byte-order mark, or zero bytes beside each character) is said once and
// neither read nor written. Writing back changes only the line each changed value came from and
// keeps every other byte: the player's comments, order, key lists, unusable lines and line ends.
class SettingsFile
{
  public:
    // Keys that bind a game button start with this, followed by the button's name.
    static constexpr const char* KEY_PREFIX = "key_";
    // The most of a file that is read: a file that goes on beyond either is read that far only,
    // said so, and never written back (writing it would lose what was not read).
    static constexpr std::size_t MAX_LINES = 1000;
    static constexpr std::size_t MAX_BYTES = 100 * 1024;
    // How long save() waits for another copy of the game to finish its own save.
    static constexpr int LOCK_WAIT_MS = 3000;

    std::string path;
    std::vector<std::string> lines; // the file as read, without line ends or byte-order mark
    Settings settings;
    // What could not be used, one line each, for standard error.
    std::vector<std::string> messages;
    // Whether the whole file was read (false for one beyond MAX_LINES or MAX_BYTES).
    bool whole = true;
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

    // What a run changed. Only these values are written back; the file keeps what it says of
    // the others, and a value the run did not change is never added.
    struct Changes {
        std::optional<int> volume;
        std::optional<bool> fullscreen;
        bool any() const { return volume.has_value() || fullscreen.has_value(); }
    };

    struct SaveReport {
        bool saved = false;
        // For standard error: what kept the lock from being used, and why the file was not saved.
        std::vector<std::string> messages;
    };

    // Writes the changes into the file as it is now, so that what another copy of the game saved
    // meanwhile is kept: under an exclusive lock on path + ".lock" (waiting at most lockWaitMs,
    // then going on without it), reads the file afresh, sets the line a changed value is taken
    // from (the last of its key with a usable value) to the new value (adding a line where there
    // is none, or the commented template for a new file)
    // and replaces the file whole (AtomicFile). The folder is made when missing. The file is
    // left as it is when it is read-only (no write permission for anyone, or none for us), when
    // it cannot be read, or when it goes on beyond what is read; a UTF-16 file is left as it is
    // without a further message (load said it). Nothing changed: nothing is done. On failure
    // errno tells why.
    SaveReport save(const Changes& changes, int lockWaitMs = LOCK_WAIT_MS);

    // The name of the lock file of a settings file.
    static std::string lockPathOf(const std::string& path) { return path + ".lock"; }

    // The words the file uses for on and off.
    static const char* onOff(bool on) { return on ? "on" : "off"; }
};
