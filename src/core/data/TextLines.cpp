#include "core/data/TextLines.h"

#include "core/data/AtomicFile.h"
#include "core/data/RegularFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unistd.h>

int TextLines::removeStaleTemporaries(const std::string& path)
{
    return AtomicFile::removeStaleTemporaries(path);
}

bool TextLines::load(const std::string& path, std::size_t maxLines)
{
    lines.clear();
    const int fd = openRegularFile(path);
    if (fd < 0) {
        return false;
    }
    // Binary mode: a carriage return before "\n" stays part of the line on every system.
    std::FILE* file = ::fdopen(fd, "rb");
    if (file == nullptr) {
        ::close(fd);
        return false;
    }
    maxLines = std::min(std::max<std::size_t>(maxLines, 1), MAX_LINES);

    char buffer[MAX_LINE_LENGTH + 1];
    for (;;) {
        std::size_t length = 0;
        int c = 0;
        while (length < MAX_LINE_LENGTH && (c = std::getc(file)) != EOF && c != '\n') {
            buffer[length++] = static_cast<char>(c);
        }
        if (length == MAX_LINE_LENGTH) {
            c = std::getc(file); // a full buffer: the line may still end right here
        }
        // Everything up to the first 0 byte; the rest of the line is the scrambler's terminator.
        const void* zero = std::memchr(buffer, 0, length);
        const std::size_t kept =
            zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - buffer) : length;
        lines.emplace_back(buffer, kept);
        if (c != '\n' || lines.size() == maxLines) {
            break; // end of file, a line too long for the buffer, or all the lines wanted
        }
    }

    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        lines.clear();
        return false;
    }
    return true;
}

bool TextLines::save(const std::string& path) const
{
    std::string bytes;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) {
            bytes += '\n';
        }
        bytes += lines[i];
    }
    return AtomicFile::replace(path, bytes);
}

std::string TextLines::lineAt(std::size_t i) const
{
    if (i >= lines.size()) {
        return " ";
    }
    return lines[i];
}

void TextLines::setLine(std::size_t i, const std::string& text)
{
    if (i < lines.size()) {
        lines[i] = text;
    }
}
