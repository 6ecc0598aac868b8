#include "core/data/FileLock.h"

#include "core/data/RegularFile.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace
{
constexpr auto kRetry = std::chrono::milliseconds(10);

// Opens the lock file without following a link and without blocking on something that is not
// a file; read-only when the folder lets us read it but not write it (a lock works either way).
int openLockFile(const std::string& path)
{
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0 && (errno == EACCES || errno == EROFS)) {
        const int why = errno;
        fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            errno = why; // what keeps it from being made, rather than that it is not there
        }
    }
    return keepIfRegular(fd);
}
} // namespace

FileLock::FileLock(const std::string& lockPath, int waitMs)
{
    fd = openLockFile(lockPath);
    if (fd < 0) {
        why = errno;
        // The lock file is opened without following a link, so a link is named as one.
        words = whyUnusable(lockPath, why, false);
        return;
    }
    // The wait is real time between processes, not game time: it does not go through the
    // game's clock.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            result = Outcome::Held;
            return;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            why = errno;
            words = std::strerror(why);
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            result = Outcome::TimedOut;
            break;
        }
        std::this_thread::sleep_for(kRetry);
    }
    ::close(fd);
    fd = -1;
}

FileLock::~FileLock()
{
    if (fd >= 0) {
        ::flock(fd, LOCK_UN);
        ::close(fd);
    }
}
