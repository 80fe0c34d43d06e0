// Decodes arbitrary bytes as the property bag of a compound scene-object
// replication and reads it as object tables: either a clear refusal or
// tables whose encoding reads back to the same tables.
#include <cstdint>
#include <cstdlib>
#include <variant>
#include <vector>

#include "client/game/world/CompoundReplication.h"
#include "model/events/ItemCustomProperties.h"
#include "model/serializer/VorbSerializer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace Oradun::Vorb;
    namespace W = MMO::Client::Vantor::World;
    VorbSerializer s;
    MMO::Common::ItemCustomProperties bag;
    try {
        bag = s.Deserialize<MMO::Common::ItemCustomProperties>(std::span<const uint8_t>(data, size));
    } catch (const VorbError&) {
        return 0;
    }
    const auto decoded = W::DecodeCompound(bag);
    const auto* entries = std::get_if<std::vector<W::CompoundEntry>>(&decoded);
    if (!entries) return 0;
    const auto again = W::DecodeCompound(W::EncodeCompound(*entries));
    const auto* back = std::get_if<std::vector<W::CompoundEntry>>(&again);
    if (!back || back->size() != entries->size()) std::abort();
    for (size_t i = 0; i < entries->size(); ++i)
        if ((*back)[i].id != (*entries)[i].id ||
            (*back)[i].properties.size() != (*entries)[i].properties.size())
            std::abort();
    return 0;
}
