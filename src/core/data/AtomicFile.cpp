#include "core/data/AtomicFile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace
{

constexpr const char* kTempMark = ".tmp";

AtomicFile::Keeper& keeper()
{
    static AtomicFile::Keeper installed;
    return installed;
}

// Closes a descriptor and, unless released, removes the temporary file it was written to.
class TempFile
{
  public:
    TempFile(int descriptor, std::string name) : fd(descriptor), path(std::move(name)) {}
    ~TempFile()
    {
        const int why = errno; // the reason a save failed outlives the clean-up
        if (fd >= 0) {
            ::close(fd);
        }
        if (!path.empty()) {
            ::unlink(path.c_str());
        }
        errno = why;
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    bool closeFile()
    {
        const int result = ::close(fd);
        fd = -1;
        return result == 0;
    }
    void release() { path.clear(); }

    int fd;
    std::string path;
};

bool writeAll(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The id of the process that made a temporary file of a save, from the part of its name after
// ".tmp": digits, perhaps followed by "." and more digits; 0 when the name is not of that form.
long saverOf(const std::string& suffix)
{
    std::size_t i = 0;
    long pid = 0;
    while (i < suffix.size() && suffix[i] >= '0' && suffix[i] <= '9' && pid < 100000000) {
        pid = pid * 10 + (suffix[i] - '0');
        ++i;
    }
    if (i == 0 || pid >= 100000000) {
        return 0;
    }
    if (i < suffix.size()) {
        if (suffix[i] != '.' || i + 1 == suffix.size()) {
            return 0;
        }
        for (++i; i < suffix.size(); ++i) {
            if (suffix[i] < '0' || suffix[i] > '9') {
                return 0;
            }
        }
    }
    return pid;
}

} // namespace

void AtomicFile::setKeeper(Keeper newKeeper)
{
    keeper() = std::move(newKeeper);
}

int AtomicFile::keep(const std::string& path)
{
    return keeper() ? keeper()(path) : 0;
}

std::string AtomicFile::folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    if (slash == 0) {
        return "/";
    }
    return path.substr(0, slash);
}

std::string AtomicFile::targetOf(const std::string& path)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
        return path;
    }
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) == nullptr) {
        return path; // a dangling link is replaced by the file
    }
    return resolved;
}

bool AtomicFile::replace(const std::string& path, const std::string& bytes)
{
    const std::string target = targetOf(path);
    // Only a regular file is replaced. A dangling link is replaced by the file, as a missing
    // file is created.
    struct stat existing;
    if (::lstat(target.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode) && !S_ISLNK(existing.st_mode)) {
        errno = EINVAL;
        return false;
    }

    // A name of our own next to the file, created exclusively so nothing else is overwritten.
    const std::string base = target + kTempMark + std::to_string(static_cast<long>(::getpid()));
    int fd = -1;
    std::string tempPath;
    for (int attempt = 0; fd < 0; ++attempt) {
        tempPath = attempt == 0 ? base : base + "." + std::to_string(attempt);
        fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && (errno != EEXIST || attempt >= 100)) {
            return false;
        }
    }
    TempFile temp(fd, tempPath);

    // The replacement keeps the permissions of the file it replaces.
    struct stat old;
    if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        ::fchmod(temp.fd, old.st_mode & 07777);
    }

    if (!writeAll(temp.fd, bytes) || ::fsync(temp.fd) != 0 || !temp.closeFile()) {
        return false;
    }
    if (::rename(temp.path.c_str(), target.c_str()) != 0) {
        return false;
    }
    temp.release();

    // Make the rename itself durable. Some file systems refuse to sync a directory; the new file
    // is in place either way, so that is not a failure of the save.
    const int dir = ::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    if (const int refused = keep(target)) {
        errno = refused;
        return false;
    }
    return true;
}

int AtomicFile::removeStaleTemporaries(const std::string& path)
{
    const std::string target = targetOf(path);
    const std::size_t slash = target.rfind('/');
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    return removeStaleTemporariesIn(folderOf(target),
                                    [&name](const std::string& file) { return file == name; });
}

int AtomicFile::removeStaleTemporariesIn(const std::string& folder,
                                         const std::function<bool(const std::string& name)>& ours)
{
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return 0;
    }
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        const std::size_t mark = name.rfind(kTempMark);
        if (mark == std::string::npos || mark == 0 || !ours(name.substr(0, mark))) {
            continue;
        }
        const long pid = saverOf(name.substr(mark + std::char_traits<char>::length(kTempMark)));
        if (pid <= 0 || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) {
            continue; // not a save's, or its process may still be saving
        }
        const std::string file = folder + "/" + name;
        struct stat st;
        if (::lstat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::unlink(file.c_str()) == 0) {
            ++removed;
        }
    }
    ::closedir(dir);
    return removed;
}
