#pragma once
// Runs a save in a child process that may write at most `limit` bytes to any file: the kernel
// kills it with SIGXFSZ at that point, as a crash or a power cut would stop it halfway.
#include <cstddef>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport
{

// The child's wait status (0 when it saved all, signalled with SIGXFSZ when cut short), or -1
// when no child could be started. `save` returns whether the save succeeded.
template <typename Save> int statusOfSaveWithFileLimit(std::size_t limit, Save save)
{
    const pid_t child = ::fork();
    if (child < 0) {
        return -1;
    }
    if (child == 0) {
        struct rlimit size;
        ::getrlimit(RLIMIT_FSIZE, &size);
        size.rlim_cur = limit;
        ::setrlimit(RLIMIT_FSIZE, &size);
        ::_exit(save() ? 0 : 1);
    }
    int status = 0;
    return ::waitpid(child, &status, 0) == child ? status : -1;
}

} // namespace testsupport
