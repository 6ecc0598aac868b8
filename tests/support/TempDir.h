/*
 * Gives each test a private directory made by mkdtemp under $TMPDIR, or under /tmp when that
 * variable is unset or empty. The destructor deletes the whole tree. writeBytes and readBytes move
 * a file's exact bytes in and out, opened in binary mode. listDir serves both entries() and the
 * recursive removal, so a name is seen the same way by both.
 */
#pragma once
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport
{

// A fresh directory under $TMPDIR (or /tmp), removed with its files when the test ends.
class TempDir
{
  public:
    // If mkdtemp fails, dir stays empty. file() then yields paths of the form "/name", and the
    // destructor removes nothing.
    TempDir()
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/helixir-test-XXXXXX";
        if (::mkdtemp(&pattern[0]) != nullptr) {
            dir = pattern;
        }
    }
    ~TempDir() { removeTree(dir); }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string file(const std::string& name) const { return dir + "/" + name; }
    const std::string& root() const { return dir; }

    // Names of the entries in the directory, without "." and "..".
    std::set<std::string> entries() const { return listDir(dir); }

  private:
    static std::set<std::string> listDir(const std::string& where)
    {
        std::set<std::string> names;
        if (DIR* d = ::opendir(where.c_str())) {
            while (const dirent* e = ::readdir(d)) {
                const std::string name = e->d_name;
                if (name != "." && name != "..") {
                    names.insert(name);
                }
            }
            ::closedir(d);
        }
        return names;
    }
    static void removeTree(const std::string& where)
    {
        // The empty check keeps a failed constructor from making removeTree act on "" or on its
        // children under "/".
        if (where.empty()) {
            return;
        }
        ::chmod(where.c_str(), 0700);
        for (const std::string& name : listDir(where)) {
            const std::string p = where + "/" + name;
            struct stat st;
            // lstat, not stat, is used, so a symbolic link to a directory is unlinked as a file
            // rather than followed and emptied.
            if (::lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
                removeTree(p);
            } else {
                ::unlink(p.c_str());
            }
        }
        ::rmdir(where.c_str());
    }

    std::string dir;
};

inline void writeBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace testsupport
