// Reads arbitrary bytes as override-file content. A read either fails with
// an error or gives whole content that encodes back to exactly the bytes it
// came from (no trailing bytes, no cut).
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <span>
#include <vector>

#include "database/Data.h"
#include "model/serializer/VorbSerializer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using MMO::DbProxy::StaticData::Data;
    const std::span<const uint8_t> bytes(data, size);
    try {
        const auto rt = Data::ReplicateTables::ReadOverride(bytes);
        const std::vector<uint8_t> again = Oradun::Vorb::VorbSerializer().Serialize(rt);
        if (again.size() != size || !std::equal(again.begin(), again.end(), bytes.begin())) std::abort();
        if (!rt.m_version || rt.m_version->size() > Data::ReplicateTables::kMaxVersionLength) std::abort();
    } catch (const std::exception&) {
    }
    return 0;
}
