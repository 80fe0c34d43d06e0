// Reads arbitrary text as the replicated tables, as a record with every kind
// of member and as a fixed array, strictly and skipping. A read either fails
// with JsonError or yields a value whose text reads back strictly to the same
// text; anything else (a crash, a sanitizer report, a hang, a huge
// allocation) is a fault.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/EnumList.h"
#include "database/Data.h"
#include "database/json/JSON.h"
#include "model/serializer/VorbSerializer.h"  // defines the members walk VORB_RECORD names

namespace JsonReaderFuzz {

using MMO::DbProxy::JSON;
using MMO::DbProxy::JsonError;
using Oradun::Vorb::DateTime;
using Oradun::Vorb::NString;
using Oradun::Vorb::OrderedMap;

#define RC_FUZZ_KIND_LIST(X) X(A, 0) X(B, 5)
RC_ENUM(EFuzzKind, int32_t, RC_FUZZ_KIND_LIST)

struct Leaf {
    int32_t m_id = 0;
    NString m_name;
    VORB_RECORD(Leaf, m_id, m_name)
};

struct Every {
    bool m_flag = false;
    uint8_t m_byte = 0;
    int32_t m_int = 0;
    int64_t m_long = 0;
    uint32_t m_unsigned = 0;
    float m_float = 0;
    double m_double = 0;
    std::string m_text;
    NString m_name;
    DateTime m_when;
    EFuzzKind m_kind = EFuzzKind::A;
    std::optional<int32_t> m_maybe;
    std::vector<NString> m_texts;
    std::vector<uint8_t> m_bytes;
    OrderedMap<int32_t, std::shared_ptr<Leaf>> m_map;
    std::optional<Leaf> m_leaf;
    std::vector<std::shared_ptr<const Leaf>> m_leaves;
    VORB_RECORD(Every, m_flag, m_byte, m_int, m_long, m_unsigned, m_float, m_double, m_text, m_name, m_when,
                m_kind, m_maybe, m_texts, m_bytes, m_map, m_leaf, m_leaves)
};

template <class T>
void ReadBoth(const std::string& text) {
    try {
        JSON::Parse<T>(text);
    } catch (const JsonError&) {
    }
    std::optional<T> skipped = JSON::ParseAndSkipErrors<T>(text);
    if (!skipped) return;
    const std::string once = JSON::Serialize(*skipped);
    std::optional<T> again = JSON::Parse<T>(once);  // our own text never fails
    if (!again || JSON::Serialize(*again) != once) std::abort();
}

}  // namespace JsonReaderFuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    JsonReaderFuzz::ReadBoth<MMO::DbProxy::StaticData::Data::ReplicateTables>(text);
    JsonReaderFuzz::ReadBoth<JsonReaderFuzz::Every>(text);
    JsonReaderFuzz::ReadBoth<std::array<int64_t, 3>>(text);
    return 0;
}
