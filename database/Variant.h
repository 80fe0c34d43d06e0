#pragma once
// Nullable column value of the content tables: a value and an is-null flag.
// A row's column is a shared pointer to one of these; a null pointer is an
// absent column (how the built-in rows store SQL NULL), distinct from a
// present value whose IsNull is true.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "model/serializer/VorbRecord.h"
#include "model/serializer/VorbValues.h"

namespace Zoz2Od {

template <class T>
class Variant {
public:
    // Default: NULL with the type's zero (0, an absent text, the zero date-time).
    Variant() : m_val{}, m_isNull(true) {}
    Variant(T val, bool isNull) : m_val(std::move(val)), m_isNull(isNull) {}

    // The stored value, whatever IsNull says.
    const T& Value() const { return m_val; }
    // Clears IsNull first, then stores: a decoder that sets Value and then
    // IsNull keeps a sender's NULL.
    void SetValue(T val) {
        m_isNull = false;
        m_val = std::move(val);
    }
    bool IsNull() const { return m_isNull; }
    // Never touches the value.
    void SetIsNull(bool isNull) { m_isNull = isNull; }

    // Wire order is Value, then IsNull; the private state is not written.
    VORB_MEMBERS(Variant, VORB_PROP(Value, Value, SetValue), VORB_PROP(IsNull, IsNull, SetIsNull))

private:
    T m_val;
    bool m_isNull;
};

// 64-bit key form of the column value. Nothing keys by it; tables use plain
// 64-bit integers.
class Id : public Variant<int64_t> {
public:
    explicit Id(int64_t val) : Variant<int64_t>(val, false) {}
};

// A shared, read-only column value; null means the column is absent.
template <class T>
using VariantRef = std::shared_ptr<const Variant<T>>;

// A new present column value, (val, isNull).
template <class T>
VariantRef<T> MakeVariant(T val, bool isNull = false) {
    return std::make_shared<const Variant<T>>(std::move(val), isNull);
}
inline VariantRef<int32_t> MakeInt(int32_t v) {
    return MakeVariant<int32_t>(v);
}
inline VariantRef<uint32_t> MakeUInt(uint32_t v) {
    return MakeVariant<uint32_t>(v);
}
inline VariantRef<float> MakeFloat(float v) {
    return MakeVariant<float>(v);
}
inline VariantRef<Oradun::Vorb::NString> MakeString(std::string v) {
    return MakeVariant<Oradun::Vorb::NString>(std::move(v));
}
inline VariantRef<Oradun::Vorb::DateTime> MakeDateTime(Oradun::Vorb::DateTime v) {
    return MakeVariant<Oradun::Vorb::DateTime>(v);
}

}  // namespace Zoz2Od
