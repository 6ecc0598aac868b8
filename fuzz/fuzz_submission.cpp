// The world table's submission parser: what helixir-server reads of a submission before anything
// is stored (the replay's header and shape, its recorded seconds, the live bounds, the name and
// the key headers). Nothing may crash, hang or read out of bounds, whatever the bytes.
#include "LiveCheck.h"
#include "SubmissionChecks.h"
#include "core/replay/ReplayFile.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<std::uint8_t> body(data, data + size);
    SubmissionBounds bounds;
    bounds.maxFrames = 20000;
    ReplayHeader header;
    // Once against rules it does not have, once against its own: the whole file is then read.
    checkReplayHeader(body, 0x12345678, bounds, header);
    std::uint32_t own = 0;
    if (size >= 10) {
        own = data[6] | data[7] << 8 | data[8] << 16 | static_cast<std::uint32_t>(data[9]) << 24;
    }
    if (!checkReplayHeader(body, own, bounds, header)) {
        std::vector<SecondReading> seconds;
        const std::size_t stream = size - ReplayFile::kHeaderSize - ReplayFile::kChecksumSize;
        if (readSeconds(data + ReplayFile::kHeaderSize, stream, seconds)) {
            checkLive(1700000000000, 1700000040000, header.frames, seconds);
        }
    }
    // The same bytes as the name, key and ticket headers.
    const std::string text(reinterpret_cast<const char*>(data), size < 80 ? size : 80);
    checkName(text);
    std::string keyHash;
    if (!checkKey(text, keyHash)) {
        tagOfKeyHash(keyHash);
    }
    isTicket(text);
    isTag(text);
    // The stream reader alone, on anything.
    std::vector<SecondReading> any;
    readSeconds(data, size, any);
    return 0;
}
