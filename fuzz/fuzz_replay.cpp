// Feeds arbitrary bytes to the replay reader: the file decoder, and the stream reader asked for
// readings in every order a game might ask. Besides the sanitizers it checks that a file that
// decodes encodes back to the same bytes and that the reader never runs past the stream.
#include "core/replay/ReplayFile.h"
#include "core/replay/ReplayStream.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{

void check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "check failed: %s\n", what);
        std::abort();
    }
}

// Reads a stream the way a game would, the order of requests taken from `pattern`.
void readAll(const std::uint8_t* stream, std::size_t size, const std::uint8_t* pattern,
             std::size_t patternSize)
{
    StreamReader reader(stream, size);
    // Each request consumes at least one token or diverges, so this many requests reach the end.
    for (std::size_t i = 0; i < 2 * size + 8 && !reader.diverged() && !reader.atEnd(); ++i) {
        switch (patternSize ? pattern[i % patternSize] % 4 : i % 4) {
        case 0: reader.ticks(); break;
        case 1: reader.seconds(); break;
        case 2: reader.controls(); break;
        default: reader.frameEnd(); break;
        }
    }
    check(reader.framesRead() <= size, "no more frames than bytes");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<std::uint8_t> bytes(data, data + size);
    ReplayFile file;
    std::string why;
    if (ReplayFile::decode(bytes, file, why) == ReplayFile::OK) {
        check(file.encode() == bytes, "a file that decodes encodes back to the same bytes");
        check(countStreamFrames(file.stream.data(), file.stream.size()) == static_cast<long>(file.frames),
              "the frames are those of the stream");
        readAll(file.stream.data(), file.stream.size(), data, size < 16 ? size : 16);
    } else {
        check(!why.empty(), "a refusal says why");
    }
    // The bytes as a stream without a header.
    const long frames = countStreamFrames(data, size);
    check(frames >= -1 && frames <= static_cast<long>(size), "frames counted within the stream");
    readAll(data, size, data, size);
    return 0;
}
