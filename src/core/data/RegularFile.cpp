#include "core/data/RegularFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool isNonRegularFile(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

int openRegularFile(const std::string& path)
{
    // Look before opening, so nothing that is not a file is ever opened; then check what was
    // opened, in case the path changed in between. O_NONBLOCK makes even that open return at once.
    if (isNonRegularFile(path)) {
        errno = EINVAL;
        return -1;
    }
    return keepIfRegular(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
}

int keepIfRegular(int fd)
{
    if (fd < 0) {
        return -1;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

std::string nonRegularKind(const std::string& path, bool followLinks)
{
    struct stat st;
    if ((followLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0) {
        return std::string();
    }
    if (S_ISDIR(st.st_mode)) {
        return "a directory";
    }
    if (S_ISFIFO(st.st_mode)) {
        return "a FIFO";
    }
    if (S_ISSOCK(st.st_mode)) {
        return "a socket";
    }
    if (S_ISCHR(st.st_mode)) {
        return "a character device";
    }
    if (S_ISBLK(st.st_mode)) {
        return "a block device";
    }
    if (S_ISLNK(st.st_mode)) {
        return "a symbolic link";
    }
    return std::string();
}

std::string whyUnusable(const std::string& path, int error, bool followLinks)
{
    const std::string kind = nonRegularKind(path, followLinks);
    if (!kind.empty()) {
        return "it is " + kind + ", not a regular file";
    }
    return std::strerror(error);
}
