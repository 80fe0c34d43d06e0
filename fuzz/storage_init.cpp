// Decodes arbitrary bytes as an account's storage record, loads a storage
// from it over the built-in content and exports it again: a decode either
// fails with a serializer error or loads, and the export round-trips stably.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "base/OrderedMap.h"
#include "model/inventory/Storage.h"
#include "model/serializer/VorbSerializer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace Oradun::Vorb;
    using MMO::Common::Inventory::Storage;
    using MMO::Common::Inventory::StorageInitData;
    VorbSerializer s;
    StorageInitData init;
    try {
        init = s.Deserialize<StorageInitData>(std::span<const uint8_t>(data, size));
    } catch (const VorbError&) {
        return 0;
    }
    Storage st;
    try {
        st.Init(init, 0);
    } catch (const DuplicateKeyError&) {
        return 0;  // a repeated item id refuses the load
    }
    std::vector<uint8_t> once = s.Serialize(st.Export());
    Storage again;
    again.Init(s.Deserialize<StorageInitData>(once), 0);
    if (s.Serialize(again.Export()) != once) std::abort();
    return 0;
}
