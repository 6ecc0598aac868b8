/*
 * Checks how SettingsFile reads a text settings file into Settings (volume, fullscreen, scale, key
 * bindings and the world address), with one message per line it cannot use, and how save writes
 * back only the values a run changed. Load records the path, the lines and the line each value
 * came from; save then edits those lines, or adds new ones, in the file as it stands at that
 * moment, working beside a lock file, and answers with a SaveReport. Cases cover the line rules,
 * control bytes, UTF-8 and UTF-16, the read bound, read-only files and folders, unusable locks,
 * two copies saving in turn, and saves killed mid-write.
 */
#include "core/data/SettingsFile.h"

#include "core/data/FileLock.h"
#include "support/FileSizeLimit.h"
#include "support/TempDir.h"

#include <csignal>
#include <gtest/gtest.h>
#include <optional>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{

using testsupport::readBytes;
using testsupport::TempDir;
using testsupport::writeBytes;

// Builds a Changes with only the given values set; std::nullopt marks a value this run did not
// change, which save leaves in the file as it is.
SettingsFile::Changes change(std::optional<int> volume, std::optional<bool> fullscreen)
{
    SettingsFile::Changes changes;
    changes.volume = volume;
    changes.fullscreen = fullscreen;
    return changes;
}

// Ends every item with a newline, so an empty list gives "" and a list of messages compares as one
// string.
std::string joined(const std::vector<std::string>& items)
{
    std::string text;
    for (const std::string& item : items) {
        text += item + "\n";
    }
    return text;
}

TEST(SettingsFileTest, FilesAndWhatTheGameTakesFromThem)
{
    struct Case {
        const char* name;
        const char* contents; // null: no file
        int volume;
        bool fullscreen;
        int scale;
        bool scaleGiven;
        std::string bindings; // "button:key|key;" per binding
        std::string messages; // with "F" for the file's path
    };
    // The defaults are volume 128, fullscreen off and scale 3 with scaleGiven false; scaleGiven
    // turns true only when a usable scale line is read, so the case whose scale lines are all bad
    // keeps it false. A value may carry no trailing comment: "30 # loud" is refused, and "#"
    // starts a comment only at the start of a line.
    const Case cases[] = {
        {"missing", nullptr, 128, false, 3, false, "", ""},
        {"empty", "", 128, false, 3, false, "", ""},
        {"comments and blanks", "# volume = 2\n\n   \n  # scale = 5\n", 128, false, 3, false, "", ""},
        {"every key",
         "volume = 40\nfullscreen = on\nscale = 2\nkey_b = left ctrl, Return\nkey_fullscreen=f12\n", 40, true,
         2, true, "b:left ctrl|Return;fullscreen:f12;", ""},
        {"spacing, case, later wins", "  VOLUME=10  \nVolume =  12\nFullScreen = Yes\nscale=8\n", 12, true, 8,
         true, "", ""},
        {"switch words", "fullscreen = true\nfullscreen = 0\n", 128, false, 3, false, "", ""},
        {"edges of the ranges", "volume = 0\nscale = 1\n", 0, false, 1, true, "", ""},
        {"CRLF lines", "volume = 64\r\nfullscreen = on\r\nkey_a = z , x\r\n", 64, true, 3, false, "a:z|x;",
         ""},
        {"no newline at the end", "volume = 2", 2, false, 3, false, "", ""},
        {"an odd volume takes the even step below", "volume = 127\n", 126, false, 3, false, "", ""},
        {"volume 1 is 0, which the volume buttons reach", "volume = 1\n", 0, false, 3, false, "", ""},
        {"a byte-order mark", "\xEF\xBB\xBFvolume = 40\nfullscreen = on\n", 40, true, 3, false, "", ""},
        {"tabs are spaces", "\tvolume\t=\t6\t\n\t# note\n", 6, false, 3, false, "", ""},
        {"a byte-order mark only at the start", "volume = 8\n\xEF\xBB\xBFvolume = 40\n", 8, false, 3, false,
         "", "F:2: unknown setting \"\xEF\xBB\xBFvolume\"\n"},
        {"bad values keep the defaults and the rest counts",
         "volume = 129\nvolume = -1\nvolume = loud\nfullscreen = maybe\nscale = 9\nscale = 0\nscale = "
         "2.5\nvolume = 50\n",
         50, false, 3, false, "",
         "F:1: volume must be a number from 0 to 128, not \"129\"\n"
         "F:2: volume must be a number from 0 to 128, not \"-1\"\n"
         "F:3: volume must be a number from 0 to 128, not \"loud\"\n"
         "F:4: fullscreen must be on or off, not \"maybe\"\n"
         "F:5: scale must be a number from 1 to 8, not \"9\"\n"
         "F:6: scale must be a number from 1 to 8, not \"0\"\n"
         "F:7: scale must be a number from 1 to 8, not \"2.5\"\n"},
        {"unknown and malformed lines",
         "colour = red\nvolume\n= 4\nkey_ = a\nkey_b = , ,\nvolume = 30 # loud\nscale = 4\n", 128, false, 4,
         true, "",
         "F:1: unknown setting \"colour\"\n"
         "F:2: not a \"key = value\" line: volume\n"
         "F:3: not a \"key = value\" line: = 4\n"
         "F:4: unknown setting \"key_\"\n"
         "F:5: key_b names no key\n"
         "F:6: volume must be a number from 0 to 128, not \"30 # loud\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.file("settings.ini");
        // Without contents no file is written and load must return false; a written file, even an
        // empty one, loads true.
        if (c.contents) {
            writeBytes(path, c.contents);
        }
        // A new SettingsFile per case, so no messages or bindings carry over.
        SettingsFile file;
        EXPECT_EQ(c.contents != nullptr, file.load(path));
        EXPECT_EQ(c.volume, file.settings.volume);
        EXPECT_EQ(c.fullscreen, file.settings.fullscreen);
        EXPECT_EQ(c.scale, file.settings.scale);
        EXPECT_EQ(c.scaleGiven, file.settings.scaleGiven);
        std::string bindings;
        // Bindings are flattened to "button:key|key;" in file order so the whole list compares in
        // one expectation.
        for (const Settings::Binding& b : file.settings.bindings) {
            bindings += b.button + ":";
            for (std::size_t i = 0; i < b.keys.size(); ++i) {
                bindings += (i ? "|" : "") + b.keys[i];
            }
            bindings += ";";
        }
        EXPECT_EQ(c.bindings, bindings);
        std::string expected = c.messages;
        // Each "F:" becomes the path followed by ":", as only the F is replaced; the search
        // resumes after the inserted path, so a path that itself holds "F:" is not replaced again.
        for (std::size_t at = expected.find("F:"); at != std::string::npos; at = expected.find("F:", at)) {
            expected.replace(at, 1, path);
            at += path.size();
        }
        EXPECT_EQ(expected, joined(file.messages));
    }
}

TEST(SettingsFileTest, ABindingKnowsItsLine)
{
    SettingsFile file;
    // The path is set by hand because parse is given lines directly and still prefixes its
    // messages with the path.
    file.path = "s.ini";
    file.parse({"# keys", "key_up = i", "", "key_b = space"});
    ASSERT_EQ(2u, file.settings.bindings.size());
    EXPECT_EQ(2, file.settings.bindings[0].line);
    EXPECT_EQ(4, file.settings.bindings[1].line);
}

TEST(SettingsFileTest, NamesTheKeyboardDoesNotKnowAreReportedAndLeftOut)
{
    SettingsFile file;
    file.path = "s.ini";
    // These checks stand in for the keyboard's own; the lambdas compare exactly, so "Space" is not
    // a key here.
    file.knownButton = [](const std::string& b) { return b == "b" || b == "up"; };
    file.knownKey = [](const std::string& k) { return k == "z" || k == "space"; };
    // An unknown button makes the whole line an unknown setting; unknown keys are reported one by
    // one and dropped, and key_up, left with none, yields no binding.
    file.parse({"key_jump = z", "key_b = nosuch, z, Space", "key_up = gone"});
    EXPECT_EQ("s.ini:1: unknown setting \"key_jump\"\n"
              "s.ini:2: no key is called \"nosuch\"\n"
              "s.ini:2: no key is called \"Space\"\n"
              "s.ini:3: no key is called \"gone\"\n",
              joined(file.messages));
    ASSERT_EQ(1u, file.settings.bindings.size()) << "a list without a known key binds nothing";
    EXPECT_EQ("b", file.settings.bindings[0].button);
    EXPECT_EQ(std::vector<std::string>{"z"}, file.settings.bindings[0].keys);
}

TEST(SettingsFileTest, ADirectoryInItsPlaceIsReportedAndCannotBeSaved)
{
    TempDir dir;
    const std::string path = dir.file("settings.ini");
    ASSERT_EQ(0, ::mkdir(path.c_str(), 0755));
    SettingsFile file;
    // A directory loads false, keeps the defaults and gives one message naming what it is; the
    // save after it fails and leaves the directory in place.
    EXPECT_FALSE(file.load(path));
    EXPECT_EQ(128, file.settings.volume);
    EXPECT_EQ(path + ": cannot be read: it is a directory, not a regular file\n", joined(file.messages));
    EXPECT_FALSE(file.save(change(20, true)).saved);
    struct stat info;
    ASSERT_EQ(0, ::stat(path.c_str(), &info));
    EXPECT_TRUE(S_ISDIR(info.st_mode)) << "the directory is left as it is";
}

TEST(SettingsFileTest, AFolderThatCannotBeMadeOrWrittenFailsTheSave)
{
    TempDir dir;
    // A file where the settings folder should be: no user can write below it, root included.
    writeBytes(dir.file("config"), "not a folder");
    SettingsFile blocked;
    // Load fails here and is called only to give the SettingsFile its path, so the save would have
    // to make the folders below a regular file.
    blocked.load(dir.file("config/helixir/settings.ini"));
    EXPECT_FALSE(blocked.save(change(10, false)).saved);

    if (::geteuid() != 0) { // root writes into any folder whatever its permissions
        const std::string folder = dir.file("locked");
        // Mode 0500 lets the owner read and enter the folder but not make files in it.
        ASSERT_EQ(0, ::mkdir(folder.c_str(), 0500));
        SettingsFile locked;
        locked.load(folder + "/settings.ini");
        EXPECT_FALSE(locked.save(change(10, false)).saved);
        // The failed save leaves errno at EACCES for the caller to read.
        EXPECT_EQ(EACCES, errno);
    }
}

TEST(SettingsFileTest, ANewFileIsMadeWithItsFoldersAndExplainsItself)
{
    TempDir dir;
    const std::string path = dir.file("config/helixir/settings.ini");
    SettingsFile file;
    EXPECT_FALSE(file.load(path));
    // The save makes the missing config and helixir folders as well as the file.
    ASSERT_TRUE(file.save(change(96, true)).saved);
    const std::string text = readBytes(path);
    EXPECT_EQ('#', text[0]);
    // A new file starts with a comment line, and the two changed values follow on consecutive
    // lines in their written form.
    EXPECT_NE(std::string::npos, text.find("\nvolume = 96\nfullscreen = on\n"));
    SettingsFile again;
    ASSERT_TRUE(again.load(path));
    EXPECT_EQ(96, again.settings.volume);
    EXPECT_TRUE(again.settings.fullscreen);
    EXPECT_TRUE(again.messages.empty()) << joined(again.messages);
}

TEST(SettingsFileTest, SavingChangesOnlyTheValuesAndKeepsThePlayersLines)
{
    TempDir dir;
    const std::string path = dir.file("settings.ini");
    // CR-LF lines, two volume lines spelled differently and a line that is not "key = value": the
    // later volume=11 is rewritten in the form "volume = 42" and keeps its CR-LF, while the
    // earlier "Volume = 10" and the bad line are left untouched.
    writeBytes(path, "# mine\r\nVolume = 10\r\nkey_b = z\r\nscale = 2\r\nvolume=11\r\nnonsense\r\n");
    SettingsFile file;
    ASSERT_TRUE(file.load(path));
    ASSERT_TRUE(file.save(change(42, std::nullopt)).saved);
    EXPECT_EQ("# mine\r\nVolume = 10\r\nkey_b = z\r\nscale = 2\r\nvolume = 42\r\nnonsense\r\n",
              readBytes(path))
        << "the line the volume came from is changed, and the fullscreen this run did not change is not "
           "added";
}

// The save is killed at every byte of its write (the file size limit stops the process there):
// the file on disk is always the old settings or the new ones, whole.
TEST(SettingsFileTest, ASaveKilledInTheMiddleLeavesTheOldFile)
{
    TempDir dir;
    const std::string path = dir.file("settings.ini");
    const std::string old = "# the player's\nvolume = 10\nfullscreen = off\nkey_b = z\n";
    writeBytes(path, old);
    SettingsFile file;
    ASSERT_TRUE(file.load(path));
    const std::string saved = "# the player's\nvolume = 100\nfullscreen = on\nkey_b = z\n";
    // n runs up to saved.size() inclusive: below it the size limit kills the saving process part
    // way through its write, and at it the whole new file fits and the save exits with 0.
    for (std::size_t n = 0; n <= saved.size(); ++n) {
        const int status =
            testsupport::statusOfSaveWithFileLimit(n, [&] { return file.save(change(100, true)).saved; });
        ASSERT_NE(-1, status);
        if (n < saved.size()) {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "limit " << n;
            EXPECT_EQ(old, readBytes(path)) << "killed after " << n << " bytes";
        } else {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            EXPECT_EQ(saved, readBytes(path));
        }
        // Each round starts again from the old text, since the last round's save completes and
        // changes it.
        writeBytes(path, old);
        for (const std::string& name : dir.entries()) {
            if (name != "settings.ini") {
                ::unlink(dir.file(name).c_str()); // a killed save's temporary file
            }
        }
    }
}

// A line with a control byte (a tab is a space) is a bad line, whatever else it says, and a
// write-back leaves it as it is.
TEST(SettingsFileTest, ALineWithControlBytesIsABadLine)
{
    using namespace std::string_literals;
    TempDir dir;
    const std::string path = dir.file("settings.ini");
    const std::string text = "volume = 4\0 loud\n"s
                             "volume = 6\x01\n"
                             "# note \x1b[31m\n"
                             "volume\x7f= 2\n"
                             "volume = 1\r2\n"
                             "fullscreen = on\x0b\n"
                             "scale\t=\t2\n";
    writeBytes(path, text);
    SettingsFile file;
    ASSERT_TRUE(file.load(path));
    EXPECT_EQ(128, file.settings.volume);
    EXPECT_FALSE(file.settings.fullscreen);
    EXPECT_EQ(2, file.settings.scale);
    const std::string bad = ": not a \"key = value\" line: it holds the control byte ";
    EXPECT_EQ(path + ":1" + bad + "0x00\n" + path + ":2" + bad + "0x01\n" + path + ":3" + bad + "0x1B\n" +
                  path + ":4" + bad + "0x7F\n" + path + ":5" + bad + "0x0D\n" + path + ":6" + bad + "0x0B\n",
              joined(file.messages));

    // No usable volume or fullscreen line exists, so both changed values go on new lines at the
    // end, after the bad lines kept byte for byte.
    ASSERT_TRUE(file.save(change(10, true)).saved);
    EXPECT_EQ(text + "volume = 10\nfullscreen = on\n", readBytes(path))
        << "the bad lines are kept as they were";
}

// A key in the lists of two buttons would press both: the later line keeps it and says so. A
// later list for the same button replaces the earlier one before that.
TEST(SettingsFileTest, AKeyNamedForTwoButtonsPressesTheLaterOnly)
{
    SettingsFile file;
    file.path = "s.ini";
    file.parse({
        "key_b = space, z",  // 1
        "key_start = Space", // 2: takes space from b
        "key_x = q",         // 3
        "key_y = Q",         // 4: takes x's only key: x keeps its own keys
        "key_a = w",         // 5
        "key_a = e",         // 6: replaces line 5
        "key_l = w, e",      // 7: w is free, e is a's
        "key_r = tab, tab",  // 8: twice in one list is no conflict
    });
    // Keys are matched regardless of case ("Space" and "space", "Q" and "q"), and each message
    // names the earlier line that loses the key.
    EXPECT_EQ("s.ini:2: the key \"Space\" is also named for b on line 1: it presses start only\n"
              "s.ini:4: the key \"Q\" is also named for x on line 3: it presses y only\n"
              "s.ini:7: the key \"e\" is also named for a on line 6: it presses l only\n",
              joined(file.messages));
    std::string bindings;
    for (const Settings::Binding& b : file.settings.bindings) {
        bindings += b.button + "@" + std::to_string(b.line) + ":";
        for (std::size_t i = 0; i < b.keys.size(); ++i) {
            bindings += (i ? "|" : "") + b.keys[i];
        }
        bindings += ";";
    }
    EXPECT_EQ("b@1:z;start@2:Space;y@4:Q;l@7:w|e;r@8:tab|tab;", bindings);
}

// Two copies of the game share a file: each writes back only what it changed, into the file as
// the other left it, so neither loses the other's change, whichever ends first.
TEST(SettingsFileTest, TwoCopiesKeepEachOthersChanges)
{
    struct Case {
        const char* name;
        bool volumeFirst;
        const char* expected;
    };
    const Case cases[] = {
        {"the volume's copy ends first", true, "# mine\nvolume = 96\nkey_b = z\nfullscreen = on\n"},
        {"the fullscreen's copy ends first", false, "# mine\nvolume = 96\nkey_b = z\nfullscreen = on\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.file("settings.ini");
        writeBytes(path, "# mine\nvolume = 100\nkey_b = z\n");
        SettingsFile a;
        SettingsFile b;
        ASSERT_TRUE(a.load(path));
        ASSERT_TRUE(b.load(path));
        // Both copies loaded the file before either saved; each save writes only its own change
        // into the file as the other left it, so the result is the same in either order, with
        // fullscreen, absent before, added after key_b.
        if (c.volumeFirst) {
            EXPECT_TRUE(a.save(change(96, std::nullopt)).saved);
            EXPECT_TRUE(b.save(change(std::nullopt, true)).saved);
        } else {
            EXPECT_TRUE(b.save(change(std::nullopt, true)).saved);
            EXPECT_TRUE(a.save(change(96, std::nullopt)).saved);
        }
        EXPECT_EQ(c.expected, readBytes(path));
        EXPECT_EQ((std::set<std::string>{"settings.ini", "settings.ini.lock"}), dir.entries())
            << "the lock file stays, and no temporary file";
    }
}

// Only what changed is written, and only what a line needs: the value's lines are rewritten,
// a missing one is added with the file's own line ends, and a run that changed nothing
// writes nothing.
TEST(SettingsFileTest, AWriteBackTouchesOnlyTheChangedValues)
{
    struct Case {
        const char* name;
        const char* before;
        std::optional<int> volume;
        std::optional<bool> fullscreen;
        const char* after;
    };
    // A value with no line goes on a new last line that ends like the file's lines (CR-LF if the
    // file uses it), and a last line without a newline first gets one; with both changes null,
    // "VOLUME=7" stays exactly as written.
    const Case cases[] = {
        {"volume only", "fullscreen = on\n", 40, std::nullopt, "fullscreen = on\nvolume = 40\n"},
        {"fullscreen only", "volume = 100\n", std::nullopt, false, "volume = 100\nfullscreen = off\n"},
        {"no newline at the end", "volume = 100", std::nullopt, true, "volume = 100\nfullscreen = on\n"},
        {"CR-LF lines", "# mine\r\nvolume = 2\r\n", std::nullopt, true,
         "# mine\r\nvolume = 2\r\nfullscreen = on\r\n"},
        {"a byte-order mark is kept", "\xEF\xBB\xBFvolume = 40\n", 20, std::nullopt,
         "\xEF\xBB\xBFvolume = 20\n"},
        {"nothing changed", "VOLUME=7\n", std::nullopt, std::nullopt, "VOLUME=7\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.file("settings.ini");
        writeBytes(path, c.before);
        SettingsFile file;
        ASSERT_TRUE(file.load(path));
        const SettingsFile::SaveReport report = file.save(change(c.volume, c.fullscreen));
        EXPECT_TRUE(report.saved);
        // Neither the save nor a reload of what it wrote produces a message, so each written line
        // is one the reader accepts.
        EXPECT_EQ("", joined(report.messages));
        EXPECT_EQ(c.after, readBytes(path));
        SettingsFile again;
        ASSERT_TRUE(again.load(path));
        EXPECT_EQ("", joined(again.messages));
    }
}

// A changed value is written into the line the game took it from (the last of its key with a
// usable value), or a new line after the others; lines the game could not use stay as they are.
TEST(SettingsFileTest, OnlyTheLineTheGameUsedIsWrittenBack)
{
    struct Case {
        const char* name;
        const char* before;
        std::optional<int> volume;
        std::optional<bool> fullscreen;
        const char* after;
    };
    const Case cases[] = {
        {"an unusable volume", "volume=129\n", 98, std::nullopt, "volume=129\nvolume = 98\n"},
        {"a usable volume before an unusable one", "volume = 50\nvolume=129\n", 98, std::nullopt,
         "volume = 98\nvolume=129\n"},
        {"two usable volumes: the later counts", "volume = 50\nvolume = 60\n", 98, std::nullopt,
         "volume = 50\nvolume = 98\n"},
        {"an unusable fullscreen after a usable one", "fullscreen = on\nfullscreen = maybe\n", std::nullopt,
         false, "fullscreen = off\nfullscreen = maybe\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.file("settings.ini");
        writeBytes(path, c.before);
        SettingsFile file;
        ASSERT_TRUE(file.load(path));
        const SettingsFile::SaveReport report = file.save(change(c.volume, c.fullscreen));
        EXPECT_TRUE(report.saved);
        EXPECT_EQ(c.after, readBytes(path));
        SettingsFile again;
        ASSERT_TRUE(again.load(path));
        // The reload proves the choice of line: had the new value gone into an earlier line, a
        // later usable line of the same key would win on the next start.
        if (c.volume) {
            EXPECT_EQ(*c.volume, again.settings.volume) << "the next start reads what was written";
        }
        if (c.fullscreen) {
            EXPECT_EQ(*c.fullscreen, again.settings.fullscreen) << "the next start reads what was written";
        }
    }
}

// Bytes that are not UTF-8 are written as \xNN in a message, so that a terminal shows them; UTF-8
// text is shown as it is.
TEST(SettingsFileTest, BytesThatAreNotUtf8AreEscapedInMessages)
{
    TempDir dir;
    const std::string path = dir.file("settings.ini");
    writeBytes(path, "volume = \xFF\xFEloud\nf\xC3\xA9te = 1\nsc\xE9"
                     "ale = 2\nvolume = \xE2\x82\n");
    SettingsFile file;
    ASSERT_TRUE(file.load(path));
    EXPECT_EQ(path + ":1: volume must be a number from 0 to 128, not \"\\xFF\\xFEloud\"\n" + path +
                  ":2: unknown setting \"f\xC3\xA9te\"\n" + path + ":3: unknown setting \"sc\\xE9ale\"\n" +
                  path + ":4: volume must be a number from 0 to 128, not \"\\xE2\\x82\"\n",
              joined(file.messages));
}

// A file saved as UTF-16 (with or without its byte-order mark) is said once, read as the
// defaults, and never written.
TEST(SettingsFileTest, AUtf16FileIsSaidOnceAndLeftAlone)
{
    using namespace std::string_literals;
    const struct {
        const char* name;
        // The s suffix keeps the NUL bytes each UTF-16 character carries; the cases differ in byte
        // order, mark and line end, and the one without a mark must still be reported as UTF-16.
        std::string bytes;
    } cases[] = {
        {"little-endian with its mark", "\xFF\xFEv\0o\0l\0u\0m\0e\0=\0\x38\0\r\0\n\0"s},
        {"big-endian with its mark", "\xFE\xFF\0v\0o\0l\0u\0m\0e\0=\0\x38\0\n"s},
        {"little-endian without a mark", "v\0o\0l\0u\0m\0e\0=\0\x38\0\n\0"s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.file("settings.ini");
        writeBytes(path, c.bytes);
        SettingsFile file;
        file.load(path);
        EXPECT_EQ(path +
                      ": the file is in UTF-16: the game reads UTF-8 only, and leaves this file as it is\n",
                  joined(file.messages));
        EXPECT_EQ(Settings().volume, file.settings.volume);
        const SettingsFile::SaveReport report = file.save(change(10, true));
        EXPECT_FALSE(report.saved);
        EXPECT_EQ("", joined(report.messages)) << "said once";
        // The bytes are compared whole, NULs included, to show the save wrote nothing.
        EXPECT_EQ(c.bytes, readBytes(path));
    }
}

// A file longer than the reader's bound is read that far, said so once, and never written: a
// write-back would lose what was not read.
TEST(SettingsFileTest, AFileBeyondTheBoundIsReadThatFarAndNeverCut)
{
    std::string lines1102;
    for (int i = 1; i <= 1101; ++i) {
        lines1102 += i == 2 ? "volume = 50\n" : "# line " + std::to_string(i) + "\n";
    }
    lines1102 += "key_b = left ctrl\n";
    std::string lines1000;
    for (int i = 1; i <= 999; ++i) {
        lines1000 += "# line " + std::to_string(i) + "\n";
    }
    lines1000 += "volume = 50\n";
    const std::string longLine =
        "volume = 50\n# " + std::string(SettingsFile::MAX_BYTES, 'x') + "\nscale = 2\n";
    std::string fourMb = "volume = 50\n";
    while (fourMb.size() < (4u << 20)) {
        fourMb += "# " + std::string(1000, 'y') + "\n";
    }

    struct Case {
        const char* name;
        const std::string& bytes;
        bool whole;
        int firstUnread; // the line number the message names
    };
    const Case cases[] = {
        {"1102 lines", lines1102, false, 1001},
        {"a line that runs past the byte bound", longLine, false, 2},
        {"4 MB", fourMb, false, 104},
        {"exactly 1000 lines is read whole", lines1000, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.file("settings.ini");
        writeBytes(path, c.bytes);
        SettingsFile file;
        ASSERT_TRUE(file.load(path));
        EXPECT_EQ(50, file.settings.volume) << "what was read counts";
        EXPECT_EQ(c.whole, file.whole);
        const SettingsFile::SaveReport report = file.save(change(20, true));
        // Exactly 1000 lines is within the bound, so the file is whole, loads without a message
        // and can be saved.
        if (c.whole) {
            EXPECT_EQ("", joined(file.messages));
            EXPECT_TRUE(report.saved);
            continue;
        }
        EXPECT_EQ(path + ":" + std::to_string(c.firstUnread) +
                      ": the rest of the file is not read: the game reads at most 1000 lines and 100 KB, and "
                      "leaves a longer file as it is\n",
                  joined(file.messages));
        EXPECT_FALSE(report.saved);
        EXPECT_EQ(path + ": the settings could not be saved: the file is longer than the game reads, and "
                         "stays as it is\n",
                  joined(report.messages));
        EXPECT_TRUE(readBytes(path) == c.bytes) << "the file is byte for byte as it was";
    }
}

// A file nobody may write to is the player's: left alone, and said once, when a change is not
// saved. One that already holds the change needs no writing and says nothing.
TEST(SettingsFileTest, AReadOnlyFileIsLeftAlone)
{
    TempDir dir;
    const std::string path = dir.file("settings.ini");
    writeBytes(path, "volume = 96\n");
    ASSERT_EQ(0, ::chmod(path.c_str(), 0444));
    SettingsFile file;
    ASSERT_TRUE(file.load(path));

    // Volume 96 already stands in the file and fullscreen is unchanged, so nothing needs writing
    // and the save counts as done despite mode 0444.
    const SettingsFile::SaveReport same = file.save(change(96, std::nullopt));
    EXPECT_TRUE(same.saved);
    EXPECT_EQ("", joined(same.messages));

    // A real change cannot be written to the 0444 file: the save fails with one message and the
    // bytes stay as they were.
    const SettingsFile::SaveReport report = file.save(change(40, true));
    EXPECT_FALSE(report.saved);
    EXPECT_EQ(path + ": the settings could not be saved: the file is read-only, and stays as it is\n",
              joined(report.messages));
    EXPECT_EQ("volume = 96\n", readBytes(path));
    struct stat info;
    ASSERT_EQ(0, ::stat(path.c_str(), &info));
    // The permission bits are unchanged too, not only the contents.
    EXPECT_EQ(0444u, info.st_mode & 07777);
}

// The lock beside the file: something that is not a file in its place is named in words, and
// the settings are saved without it. Another copy holding it too long is said as well.
TEST(SettingsFileTest, ALockThatCannotBeUsedIsSaidInWordsAndTheSaveGoesOn)
{
    TempDir dir;
    const std::string path = dir.file("settings.ini");
    const std::string lock = SettingsFile::lockPathOf(path);
    writeBytes(path, "volume = 100\n");
    // A FIFO stands where the lock file goes, so the lock cannot be used and the save goes on
    // without it.
    ASSERT_EQ(0, ::mkfifo(lock.c_str(), 0600));
    SettingsFile file;
    ASSERT_TRUE(file.load(path));
    const SettingsFile::SaveReport report = file.save(change(90, std::nullopt));
    EXPECT_TRUE(report.saved);
    EXPECT_EQ("Could not lock " + lock + ": it is a FIFO, not a regular file: saving without it\n",
              joined(report.messages));
    EXPECT_EQ("volume = 90\n", readBytes(path));

    // With the FIFO gone, another FileLock takes the lock and holds it, so the next save, allowed
    // 20 ms to wait, gives up on the lock and writes anyway.
    ASSERT_EQ(0, ::unlink(lock.c_str()));
    const FileLock other(lock, 0);
    ASSERT_EQ(FileLock::Outcome::Held, other.outcome());
    const SettingsFile::SaveReport waited = file.save(change(80, std::nullopt), 20);
    EXPECT_TRUE(waited.saved);
    EXPECT_EQ("Could not lock " + lock + " within 20 ms: saving without it\n", joined(waited.messages));
    EXPECT_EQ("volume = 80\n", readBytes(path));
}

} // namespace

namespace
{

// The world table's address: empty unless set; an address the game cannot use is said, and
// nothing is sent then.
TEST(SettingsFileTest, TheWorldTablesAddress)
{
    struct Case {
        const char* contents;
        const char* world;
        const char* message; // with "F" for the file's path; empty: none
    };
    // A later empty "world =" clears an earlier address, and the key is matched regardless of
    // case; another scheme, no scheme, nothing after the scheme, a space or a double quote in the
    // address is refused and leaves world empty.
    const Case cases[] = {
        {"volume = 2\n", "", ""},
        {"world = http://scores.example:8080/\n", "http://scores.example:8080/", ""},
        {"WORLD=https://example.org/helixir\n", "https://example.org/helixir", ""},
        {"world = http://a.example\nworld =\n", "", ""},
        {"world = ftp://example.org\n", "",
         "F:1: world must be an http:// or https:// address, or nothing, not \"ftp://example.org\"\n"},
        {"world = example.org\n", "",
         "F:1: world must be an http:// or https:// address, or nothing, not \"example.org\"\n"},
        {"world = http://\n", "",
         "F:1: world must be an http:// or https:// address, or nothing, not \"http://\"\n"},
        {"world = http://a b.example\n", "",
         "F:1: world must be an http:// or https:// address, or nothing, not \"http://a b.example\"\n"},
        {"world = http://a.example/\"x\n", "",
         "F:1: world must be an http:// or https:// address, or nothing, not \"http://a.example/\"x\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.contents);
        TempDir dir;
        const std::string path = dir.file("settings.ini");
        writeBytes(path, c.contents);
        SettingsFile file;
        ASSERT_TRUE(file.load(path));
        EXPECT_EQ(c.world, file.settings.world);
        std::string expected = c.message;
        if (!expected.empty()) {
            // Only the first character is replaced, as each message here names the path once, at
            // its start.
            expected.replace(0, 1, path);
        }
        EXPECT_EQ(expected, joined(file.messages));
    }
}

} // namespace
