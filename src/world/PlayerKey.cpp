/*
 * Makes and keeps the player's secret key for the world table. get reads the key file, trims
 * trailing line ends and returns the text if it is 64 lowercase hex digits; otherwise it falls
 * through to renew. renew draws 32 bytes from /dev/urandom, writes each byte as two hex digits,
 * makes sure the file exists with mode 0600, then replaces its contents whole through AtomicFile.
 * Every failure gives an empty string with the reason in why.
 */
#include "world/PlayerKey.h"

#include "core/data/AtomicFile.h"
#include "world/WorldOutbox.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Raw bytes in a key; its text is twice as long, one hex digit per half-byte.
constexpr std::size_t kBytes = 32;

// Reads in a loop because read may return fewer bytes than asked. An interrupted read is retried;
// an error or end of file closes the descriptor, sets why and gives false.
bool randomBytes(unsigned char* out, std::size_t count, std::string& why)
{
    const int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        why = std::string("/dev/urandom: ") + std::strerror(errno);
        return false;
    }
    std::size_t got = 0;
    while (got < count) {
        const ssize_t n = ::read(fd, out + got, count - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            why = std::string("/dev/urandom: ") + (n < 0 ? std::strerror(errno) : "nothing to read");
            ::close(fd);
            return false;
        }
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return true;
}
} // namespace

bool PlayerKey::plain(const std::string& key)
{
    // Only lowercase is taken, matching the digits renew writes, so an uppercase key or one of 63
    // digits is not plain and gets replaced.
    return key.size() == 2 * kBytes && std::all_of(key.begin(), key.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

std::string PlayerKey::get(std::string& why) const
{
    std::string bytes;
    if (readWholeFile(path, 4096, bytes, why)) {
        // Strips the newline renew writes after the key, and any carriage returns, before the
        // length check.
        while (!bytes.empty() && (bytes.back() == '\n' || bytes.back() == '\r')) {
            bytes.pop_back();
        }
        if (plain(bytes)) {
            return bytes;
        }
    }
    // A file that cannot be read or fails the check is overwritten by a fresh key.
    return renew(why);
}

std::string PlayerKey::renew(std::string& why) const
{
    unsigned char raw[kBytes];
    if (!randomBytes(raw, kBytes, why)) {
        return std::string();
    }
    static const char digits[] = "0123456789abcdef";
    std::string key;
    for (const unsigned char b : raw) {
        // Example: byte 0xa7 gives 'a' from its high half and '7' from its low half, so 32 bytes
        // make 64 digits.
        key += digits[b >> 4];
        key += digits[b & 15];
    }
    // The file is the player's alone before the key goes in: the replacement takes the mode of
    // the file it replaces.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0 || ::fchmod(fd, 0600) != 0) {
        why = path + ": " + std::strerror(errno);
        if (fd >= 0) {
            ::close(fd);
        }
        return std::string();
    }
    ::close(fd);
    // The key goes in with a trailing newline, which get strips again.
    if (!AtomicFile::replace(path, key + "\n")) {
        why = path + ": " + std::strerror(errno);
        return std::string();
    }
    return key;
}
