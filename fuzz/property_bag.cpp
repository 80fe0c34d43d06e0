// Decodes arbitrary bytes as an item property bag, then re-encodes it: a
// decode either fails with a serializer error or round-trips stably.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "model/events/ItemCustomProperties.h"
#include "model/serializer/VorbSerializer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace Oradun::Vorb;
    VorbSerializer s;
    MMO::Common::ItemCustomProperties bag;
    try {
        bag = s.Deserialize<MMO::Common::ItemCustomProperties>(std::span<const uint8_t>(data, size));
    } catch (const VorbError&) {
        return 0;
    }
    std::vector<uint8_t> once = s.Serialize(bag);
    auto again = s.Deserialize<MMO::Common::ItemCustomProperties>(once);
    if (s.Serialize(again) != once) std::abort();
    return 0;
}
