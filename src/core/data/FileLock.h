#pragma once
#include <string>

// An exclusive lock between copies of the game that share a data file. The lock is taken on a
// file of its own beside the data file (flock), never on the data file itself, which a save
// replaces by a rename. The lock file stays where it is: removing it could let two copies lock
// two different files of the same name.
class FileLock
{
  public:
    enum class Outcome {
        Held,        // the lock is ours until this object goes
        TimedOut,    // another copy held it for the whole wait
        Unavailable, // the lock file could not be opened (errno tells why)
    };

    // Takes the lock on lockPath, creating the file when it is missing, and waits up to
    // waitMs for another holder to let it go.
    FileLock(const std::string& lockPath, int waitMs);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    Outcome outcome() const { return result; }
    // The errno of a lock file that could not be opened.
    int error() const { return why; }
    // What is wrong with a lock file that could not be used, in words: "it is a FIFO, not a
    // regular file", "it is a symbolic link, not a regular file", or the system's text for error().
    const std::string& problem() const { return words; }

  private:
    int fd = -1;
    Outcome result = Outcome::Unavailable;
    int why = 0;
    std::string words;
};
