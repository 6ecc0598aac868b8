#pragma once
#include <cstddef>
#include <string>
#include <vector>

// A data file as an ordered list of lines. The whole file is read at once and written at once;
// lines are separated by "\n" with none after the last, so n lines saved read back as n lines.
class TextLines
{
  public:
    // Longest line read back whole: reading uses a 1000-byte buffer with room for the final 0.
    static constexpr std::size_t MAX_LINE_LENGTH = 999;
    // Most lines read unless the caller asks for fewer: reading a file costs at most
    // MAX_LINES * (MAX_LINE_LENGTH + 1) bytes, about 1 MB, however large the file is.
    static constexpr std::size_t MAX_LINES = 1000;

    // Empties the list and reads the file. Each line is kept up to its first 0 byte, a "\n" at
    // the very end gives one more, empty line, and an empty file gives one empty line. A line of
    // more than MAX_LINE_LENGTH bytes ends the reading: its first MAX_LINE_LENGTH bytes become the
    // last line and the rest of the file is not read. Reading also ends after maxLines lines (at
    // most MAX_LINES); the rest of the file is not read. Only a regular file is read, and opening
    // it never blocks: a FIFO, device, socket or directory counts as a file that cannot be read.
    // Returns false, with the list empty, when the file cannot be opened or read. Prints nothing;
    // the caller decides what a failure means.
    bool load(const std::string& path, std::size_t maxLines = MAX_LINES);

    // Replaces the file with the list, whole or not at all (see AtomicFile::replace). Returns
    // false when anything fails, with errno telling why; the old file is then untouched. Prints
    // nothing.
    bool save(const std::string& path) const;

    // Removes the temporary files that saves of the file left behind when their process died
    // in the middle (see AtomicFile::removeStaleTemporaries). Returns how many were removed.
    static int removeStaleTemporaries(const std::string& path);

    std::size_t lineCount() const { return lines.size(); }
    // A copy of line i; " " (one space) for i at or past the end.
    std::string lineAt(std::size_t i) const;
    // Replaces line i; does nothing when i is at or past the end.
    void setLine(std::size_t i, const std::string& text);
    void append(const std::string& text) { lines.push_back(text); }
    void clear() { lines.clear(); }

  private:
    std::vector<std::string> lines;
};
