#pragma once
#include <SDL.h>
#include <string>

// Opening the game's data files (pictures, fonts, sounds, music) for SDL's loaders, and saying
// once which of them could not be read.

// Opens a regular file for reading as an SDL stream, without ever blocking: something else in the
// file's place (a FIFO, a folder, a device) counts as a file that cannot be opened. When the file
// cannot be opened it reports that with the system's reason (see reportUnreadable) and returns
// null. With `quiet` (a loader that would fail anyway, like the mixer without a sound device)
// only something that is not a regular file is reported. The caller hands the stream to a loader
// that closes it.
SDL_RWops* openDataFile(const std::string& path, bool quiet = false);

// Prints "Error: '<path>' could not be opened: <reason>" on standard error, the first time only
// for each path: a screen that loads its files again at every visit says it once per run.
// Nothing while a QuietDataFiles lives.
void reportUnreadable(const std::string& path, const char* reason);

// While one lives, data files that cannot be opened are not reported: a run whose frames nobody
// sees (the check of a replay) loads what it finds and has no use for the rest.
class QuietDataFiles
{
  public:
    QuietDataFiles();
    ~QuietDataFiles();
    QuietDataFiles(const QuietDataFiles&) = delete;
    QuietDataFiles& operator=(const QuietDataFiles&) = delete;
};
