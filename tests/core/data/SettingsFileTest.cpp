#include "core/data/SettingsFile.h"

#include "support/FileSizeLimit.h"
#include "support/TempDir.h"

#include <csignal>
#include <gtest/gtest.h>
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
        if (c.contents) {
            writeBytes(path, c.contents);
        }
        SettingsFile file;
        EXPECT_EQ(c.contents != nullptr, file.load(path));
        EXPECT_EQ(c.volume, file.settings.volume);
        EXPECT_EQ(c.fullscreen, file.settings.fullscreen);
        EXPECT_EQ(c.scale, file.settings.scale);
        EXPECT_EQ(c.scaleGiven, file.settings.scaleGiven);
        std::string bindings;
        for (const Settings::Binding& b : file.settings.bindings) {
            bindings += b.button + ":";
            for (std::size_t i = 0; i < b.keys.size(); ++i) {
                bindings += (i ? "|" : "") + b.keys[i];
            }
            bindings += ";";
        }
        EXPECT_EQ(c.bindings, bindings);
        std::string expected = c.messages;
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
    file.knownButton = [](const std::string& b) { return b == "b" || b == "up"; };
    file.knownKey = [](const std::string& k) { return k == "z" || k == "space"; };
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
    EXPECT_FALSE(file.load(path));
    EXPECT_EQ(128, file.settings.volume);
    EXPECT_EQ(path + ": cannot be read: Invalid argument\n", joined(file.messages));
    EXPECT_FALSE(file.save(20, true));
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
    blocked.load(dir.file("config/helixir/settings.ini"));
    EXPECT_FALSE(blocked.save(10, false));

    if (::geteuid() != 0) { // root writes into any folder whatever its permissions
        const std::string folder = dir.file("locked");
        ASSERT_EQ(0, ::mkdir(folder.c_str(), 0500));
        SettingsFile locked;
        locked.load(folder + "/settings.ini");
        EXPECT_FALSE(locked.save(10, false));
        EXPECT_EQ(EACCES, errno);
    }
}

TEST(SettingsFileTest, ANewFileIsMadeWithItsFoldersAndExplainsItself)
{
    TempDir dir;
    const std::string path = dir.file("config/helixir/settings.ini");
    SettingsFile file;
    EXPECT_FALSE(file.load(path));
    ASSERT_TRUE(file.save(96, true));
    const std::string text = readBytes(path);
    EXPECT_EQ('#', text[0]);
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
    writeBytes(path, "# mine\r\nVolume = 10\r\nkey_b = z\r\nscale = 2\r\nvolume=11\r\nnonsense\r\n");
    SettingsFile file;
    ASSERT_TRUE(file.load(path));
    ASSERT_TRUE(file.save(42, false));
    EXPECT_EQ("# mine\nvolume = 42\nkey_b = z\nscale = 2\nvolume = 42\nnonsense\nfullscreen = off\n",
              readBytes(path));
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
    for (std::size_t n = 0; n <= saved.size(); ++n) {
        const int status = testsupport::statusOfSaveWithFileLimit(n, [&] { return file.save(100, true); });
        ASSERT_NE(-1, status);
        if (n < saved.size()) {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "limit " << n;
            EXPECT_EQ(old, readBytes(path)) << "killed after " << n << " bytes";
        } else {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            EXPECT_EQ(saved, readBytes(path));
        }
        writeBytes(path, old);
        for (const std::string& name : dir.entries()) {
            if (name != "settings.ini") {
                ::unlink(dir.file(name).c_str()); // a killed save's temporary file
            }
        }
    }
}

} // namespace
