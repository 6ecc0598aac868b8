#pragma once
#include <string>

// The game reads and writes only regular files. Opening a FIFO blocks until another program
// writes to it, and a device or socket is nothing the game could use; so a path that names one
// of those (or a directory) is treated as a file that cannot be read or written.

// Whether something other than a regular file sits at the path, following symbolic links: a
// directory, FIFO, socket or device. A missing path is not such a thing.
bool isNonRegularFile(const std::string& path);

// Opens a regular file for reading without ever blocking. Returns the descriptor, or -1 when the
// path is missing, cannot be opened or is not a regular file (then errno is EINVAL).
int openRegularFile(const std::string& path);

// Keeps a descriptor that was just opened when it is a regular file; otherwise closes it and
// returns -1 with errno EINVAL (the path may have changed between a look and the open).
int keepIfRegular(int fd);

// What sits at the path when it is not a regular file, in words: "a directory", "a FIFO",
// "a socket", "a character device", "a block device", or (when links are not followed) "a
// symbolic link". Empty for a regular file and for a path where nothing is.
std::string nonRegularKind(const std::string& path, bool followLinks = true);

// Why a file could not be used, in words: "it is a FIFO, not a regular file" when something
// other than a regular file sits at the path, else the system's text for error (an errno).
std::string whyUnusable(const std::string& path, int error, bool followLinks = true);

// What the picture, font, sound and music loaders print after "could not be opened: ".
constexpr const char* NOT_A_REGULAR_FILE = "not a regular file";
