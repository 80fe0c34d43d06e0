#pragma once
// Nullable column value of the content tables: a value and an is-null flag.
// A row's column holds one of these in place, or nothing: an absent column
// (how the built-in rows store SQL NULL) is distinct from a present value
// whose IsNull is true.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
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

// One column of a row: absent, or a value held in place. It reads as the
// shared pointer columns once were (test it for presence, reach the value
// with -> or *), but costs no allocation and no pointer: a decoded row takes
// a few times its encoded size instead of fourteen. The value sits in the
// base's tail padding beside the presence flag, so a number column is 8
// bytes.
template <class T>
class VariantRef : private Variant<T> {
public:
    using element_type = const Variant<T>;
    // Wire and JSON forms: those of a shared pointer to the value.
    using VorbHeldInPlace = Variant<T>;

    VariantRef() = default;
    VariantRef(std::nullptr_t) {}
    // A copy of *p, absent when p is null.
    template <class U>
    requires std::is_same_v<std::remove_const_t<U>, Variant<T>> VariantRef(const std::shared_ptr<U>& p) {
        if (p) Assign(*p);
    }

    explicit operator bool() const { return m_present; }
    // The value, or nullptr when absent.
    const Variant<T>* get() const { return m_present ? this : nullptr; }
    // An absent column reads as the default value (NULL, zero): check presence first.
    const Variant<T>* operator->() const { return this; }
    const Variant<T>& operator*() const { return *this; }
    void reset() { *this = VariantRef(); }
    // Makes the column present with a default value and gives it for filling (the decoders).
    Variant<T>& Emplace() {
        Assign(Variant<T>());
        return *this;
    }

    friend bool operator==(const VariantRef& c, std::nullptr_t) { return !c.m_present; }

private:
    void Assign(const Variant<T>& v) {
        static_cast<Variant<T>&>(*this) = v;
        m_present = true;
    }

    bool m_present = false;
};

// A new present column value, (val, isNull).
template <class T>
VariantRef<T> MakeVariant(T val, bool isNull = false) {
    VariantRef<T> c;
    Variant<T>& v = c.Emplace();
    v.SetValue(std::move(val));
    v.SetIsNull(isNull);
    return c;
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

static_assert(sizeof(VariantRef<int32_t>) == 8 && sizeof(VariantRef<float>) == 8,
              "a number column is its value and two flags");

}  // namespace Zoz2Od
