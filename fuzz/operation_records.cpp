// Decodes arbitrary bytes as an operation's request or response record: the
// first byte is the operation code (any byte), the low bit of the second
// picks request (0) or response (1), the rest is the body. A decode either
// fails with a serializer error or round-trips stably.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "model/operations/catalog/OperationCatalogue.h"
#include "model/serializer/VorbErrors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace MMO::Common::Operations;
    if (size < 2) return 0;
    const OperationEntry& e = OperationEntryOf(data[0]);
    if (!e.HasOperation()) return 0;
    const auto read = (data[1] & 1) ? e.readResponse : e.readRequest;
    const std::span<const uint8_t> body(data + 2, size - 2);
    std::shared_ptr<MMO::Common::OperationData> record;
    try {
        record = read(body, 0);
    } catch (const Oradun::Vorb::VorbError&) {
        return 0;
    }
    // The first write settles what a read may normalise (a one-tick date
    // reads as the maximum); from there the bytes are stable.
    const std::vector<uint8_t> once = record->To();
    const std::vector<uint8_t> twice = read(once, 0)->To();
    if (twice != once) std::abort();
    return 0;
}
