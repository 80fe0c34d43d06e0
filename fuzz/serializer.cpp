// Decodes arbitrary bytes as a few representative records. A decode either
// fails with a serializer error or yields a value that re-encodes to a
// stable byte form; anything else (a crash, a sanitizer report, a hang, a
// huge allocation) is a fault.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include "model/serializer/VorbSerializer.h"
#include "model/world/Vec3.h"
#include "model/world/Vec4.h"

using namespace Oradun::Vorb;
using MMO::Common::Vec3;
using MMO::Common::Vec4;

namespace {

enum class EKind : int32_t { A = 0, B = 1 };

struct Leaf {
    int32_t m_id = 0;
    std::optional<int32_t> m_count;
    NString m_name;
    std::optional<float> m_scale;
    VORB_RECORD(Leaf, m_id, m_count, m_name, m_scale)
};

struct Cell {
    int16_t m_x = 0;
    uint16_t m_y = 0;
    VORB_VALUE_RECORD(Cell, m_x, m_y)
};

struct Event : DynamicRecord {
    int64_t m_time = 0;
    VORB_RECORD(Event, m_time)
};

struct Everything {
    int32_t m_itemId = 0;
    std::optional<Vec3> m_position;
    Vec4 m_color;
    std::vector<Leaf> m_leaves;
    std::optional<std::vector<std::shared_ptr<Leaf>>> m_shared;
    OrderedMap<std::string, int32_t> m_props;
    OrderedMap<int32_t, std::optional<Leaf>> m_byId;
    std::vector<Cell> m_cells;
    std::vector<uint8_t> m_blob;
    std::optional<bool> m_flag;
    EKind m_kind = EKind::A;
    uint64_t m_big = 0;
    double m_ratio = 0;
    Decimal m_price;
    std::optional<Decimal> m_maybePrice;
    DateTime m_when;
    DateTimeOffset m_whenOffset;
    TimeSpan m_span;
    Guid m_guid;
    std::optional<Version> m_version;
    char16_t m_char = 0;
    int8_t m_signed = 0;
    std::shared_ptr<Event> m_event;
    std::string m_tail;
    VORB_RECORD(Everything, m_itemId, m_position, m_color, m_leaves, m_shared, m_props, m_byId, m_cells,
                m_blob, m_flag, m_kind, m_big, m_ratio, m_price, m_maybePrice, m_when, m_whenOffset, m_span,
                m_guid, m_version, m_char, m_signed, m_event, m_tail)
};

template <class T>
void RoundTrip(const uint8_t* data, size_t size) {
    VorbSerializer s;
    T value;
    try {
        value = s.Deserialize<T>(std::span<const uint8_t>(data, size));
    } catch (const VorbError&) {
        return;
    }
    std::vector<uint8_t> once = s.Serialize(value);
    T again = s.Deserialize<T>(once);
    std::vector<uint8_t> twice = s.Serialize(again);
    if (once != twice) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte picks the record; the rest is the payload.
    switch (data[0] % 3) {
        case 0:
            RoundTrip<Everything>(data + 1, size - 1);
            break;
        case 1:
            RoundTrip<Leaf>(data + 1, size - 1);
            break;
        default:
            RoundTrip<std::vector<std::optional<Vec3>>>(data + 1, size - 1);
            break;
    }
    return 0;
}
