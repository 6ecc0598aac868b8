// Feeds arbitrary bytes to the readers of "scores.txt" and "credits.crd": the line reader, the
// line decoder and the score table. Besides the sanitizers it checks the reading rules that
// hold for any input, and that any name read back survives encoding and decoding.
#include "core/data/ScoreFile.h"
#include "core/data/TextLines.h"
#include "core/data/TextScrambler.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{

// One input file per process, in $HELIXIR_FUZZ_TMPDIR (fuzz/run.sh gives each run a directory of
// its own and removes it), else in memory where possible; removed at a normal exit.
const std::string& inputPath()
{
    static const std::string path = [] {
        const char* env = std::getenv("HELIXIR_FUZZ_TMPDIR");
        const char* base = env && *env ? env : ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        return std::string(base) + "/helixir-fuzz-" + std::to_string(static_cast<long>(::getpid())) + ".dat";
    }();
    return path;
}

void removeInput()
{
    ::unlink(inputPath().c_str());
}

void check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "check failed: %s\n", what);
        std::abort();
    }
}

// Texts that the game writes (codes 11 to 127) come back unchanged.
bool writable(const std::string& text)
{
    for (const char ch : text) {
        const unsigned c = static_cast<unsigned char>(ch);
        if (c < 11 || c > 127) {
            return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool cleanup = std::atexit(removeInput) == 0;
    (void)cleanup;
    const std::string& path = inputPath();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return 0;
    }
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    // The credits screen: every line decoded.
    TextLines lines;
    check(lines.load(path), "an existing file loads");
    check(lines.lineCount() >= 1, "at least one line");
    check(lines.lineCount() <= size + 1, "no more lines than newlines plus one");
    TextScrambler scrambler;
    for (std::size_t i = 0; i < lines.lineCount(); ++i) {
        const std::string line = lines.lineAt(i);
        check(line.size() <= TextLines::MAX_LINE_LENGTH, "line within the buffer");
        check(line.find('\0') == std::string::npos, "no 0 byte in a line");
        check(line.find('\n') == std::string::npos, "no newline in a line");
        const std::string page = scrambler.decode(line);
        check(page.size() + 1 == line.size() || (line.empty() && page.empty()), "one character per byte");
    }

    // The high-score table.
    ScoreFile table;
    check(table.load(path), "an existing file loads");
    table.insert("NEW", 1234);
    for (const std::string& name : table.names) {
        if (writable(name)) {
            check(scrambler.decode(scrambler.encode(name)) == name, "a name survives encoding");
        }
    }
    return 0;
}
