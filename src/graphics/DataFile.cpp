/*
 * Opens data files as SDL streams that own their descriptor, and reports each unreadable path
 * once. The quietScopes counter, kept by QuietDataFiles, silences every report.
 */
#include "graphics/DataFile.h"

#include "core/data/RegularFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <unistd.h>

SDL_RWops* openDataFile(const std::string& path, bool quiet)
{
    const int fd = openRegularFile(path);
    if (fd < 0) {
        const int error = errno;
        // openRegularFile says EINVAL for what is there but is not a regular file.
        if (error == EINVAL) {
            // Reported even when quiet: a non-regular file is not the failure a quiet loader
            // expects.
            reportUnreadable(path, NOT_A_REGULAR_FILE);
        } else if (!quiet) {
            reportUnreadable(path, std::strerror(error));
        }
        return nullptr;
    }
    FILE* file = ::fdopen(fd, "rb");
    if (!file) {
        const int error = errno;
        ::close(fd);
        reportUnreadable(path, std::strerror(error));
        return nullptr;
    }
    // The 1 makes the stream close the FILE, and with it the descriptor.
    SDL_RWops* stream = SDL_RWFromFP(file, 1);
    if (!stream) {
        std::fclose(file);
        reportUnreadable(path, SDL_GetError());
    }
    return stream;
}

namespace
{
int quietScopes = 0; // QuietDataFiles alive
} // namespace

QuietDataFiles::QuietDataFiles()
{
    ++quietScopes;
}

QuietDataFiles::~QuietDataFiles()
{
    --quietScopes;
}

void reportUnreadable(const std::string& path, const char* reason)
{
    if (quietScopes > 0) {
        return;
    }
    static std::set<std::string> reported;
    // second is false for a path already printed.
    if (reported.insert(path).second) {
        std::fprintf(stderr, "Error: '%s' could not be opened: %s\n", path.c_str(), reason);
    }
}
