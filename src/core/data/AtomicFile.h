#pragma once
#include <functional>
#include <string>

// Replacing a file whole or not at all: the one way the game writes its files (the score table,
// the settings, the replays). The new contents go to a temporary file beside the file, named
// after it, ".tmp" and the saving process's id, made exclusively so nothing else is overwritten;
// it gets the permissions of the file it replaces, is flushed to the disk and renamed over the
// file, and the folder is flushed too, so the rename itself survives a power cut. Whenever the
// process dies, the file holds either the old contents or the new ones.
//
// Where the files live in memory and are kept elsewhere (the browser's page keeps them in
// IndexedDB), a keeper installed by that build stores each file once it is in place, and a
// folder once files were removed from it. Everywhere else there is none and nothing more happens.
class AtomicFile
{
  public:
    // Stores the file or folder at path, as it is now, where the files are kept; returns 0, or an
    // errno telling why it was not stored (ENOSPC: no room is left there). A folder is stored
    // with what it holds: what is no longer in it is no longer kept.
    using Keeper = std::function<int(const std::string& path)>;
    // Installs the keeper (an empty one: none, as by default).
    static void setKeeper(Keeper keeper);
    // Hands path to the keeper; 0 without one.
    static int keep(const std::string& path);

    // Replaces the file at path with bytes. A path that is a symbolic link saves into the file
    // it points to (a dangling link is replaced by the file). Only a regular file is replaced:
    // where a directory, FIFO, socket or device is (or a link leads to one), the save fails and
    // leaves it as it is. Returns false when anything fails, with errno telling why (ENOSPC for a
    // full disk, EINVAL for something that is not a file); the old file is then untouched and no
    // temporary file is left. With a keeper, the file is stored once it is in place, and the save
    // fails when the keeper refuses it (errno is the keeper's): the kept file is the old one then,
    // though the file in memory is the new. Prints nothing.
    static bool replace(const std::string& path, const std::string& bytes);

    // Removes the temporary files that saves of the file at path left behind when their process
    // died in the middle: only regular files, and only those whose process is gone. Returns how
    // many were removed.
    static int removeStaleTemporaries(const std::string& path);

    // The same for every file in a folder whose name the caller accepts (the name before
    // ".tmp" and the process id). Returns how many were removed.
    static int removeStaleTemporariesIn(const std::string& folder,
                                        const std::function<bool(const std::string& name)>& ours);

    // The folder a path's file is in: "." for a bare name, "/" for a file in the root.
    static std::string folderOf(const std::string& path);
    // The file a save to path really replaces: the target of a symbolic link, else path itself.
    static std::string targetOf(const std::string& path);
};
