#include "core/data/RegularFile.h"

#include <cerrno>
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
