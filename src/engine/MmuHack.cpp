#include "engine/MmuHack.h"

#ifdef HELIXIR_HANDHELD
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{
// The commands' results are ignored: removing a module that is not loaded is harmless.
void run(const char* command)
{
    const int status = std::system(command);
    (void)status;
}
} // namespace

bool MmuHack::load()
{
    run("/sbin/rmmod mmuhack");
    run("/sbin/insmod mmuhack.o");
    const int fd = open("/dev/mmuhack", O_RDWR);
    if (fd < 0) {
        std::fputs("MMU hack failed", stdout);
        return false;
    }
    std::fputs("MMU hack loaded", stdout);
    close(fd);
    return true;
}

void MmuHack::unload()
{
    run("/sbin/rmmod mmuhack");
}

void MmuHack::flushCache(void* begin, void* end)
{
#if defined(__arm__) && defined(__ARM_NR_cacheflush)
    // ARM Linux cacheflush system call: write back and invalidate [begin, end), flags 0.
    syscall(__ARM_NR_cacheflush, begin, end, 0);
#else
    (void)begin;
    (void)end;
#endif
}

#else

// A desktop has no such module: nothing is tried and nothing is said about it.
bool MmuHack::load()
{
    return false;
}

void MmuHack::unload() {}

void MmuHack::flushCache(void*, void*) {}

#endif
