#pragma once
// How a record declares its wire members: once, in wire order, next to the
// members. See docs/RECORDS.md.
//
//   struct ItemMoved {
//       int32_t m_itemId = 0;
//       std::optional<Vec3> m_position;
//       float m_roll = 0, m_dt = 0;
//       VORB_RECORD(ItemMoved, m_itemId, m_position, m_roll, m_dt)
//   };
//
// VORB_RECORD makes a reference record (a presence byte stands before it),
// VORB_VALUE_RECORD a value record (no presence byte). Records whose members
// are read and written through accessors use VORB_MEMBERS with VORB_FIELD and
// VORB_PROP entries. A record hierarchy written through a base pointer derives
// its root from Oradun::Vorb::DynamicRecord.
#include <tuple>
#include <type_traits>

namespace Oradun::Vorb {

class VorbWriter;

// A public field: read and written directly.
template <auto Ptr>
struct FieldMember {
    const char* name;
    static constexpr bool IsProperty = false;
    template <class C>
    static const auto& Get(const C& c) {
        return c.*Ptr;
    }
    template <class C, class V>
    static void Set(C& c, V&& v) {
        c.*Ptr = std::forward<V>(v);
    }
    template <class C>
    static auto& Ref(C& c) {
        return c.*Ptr;
    }
};

template <class T>
struct MemberPointerTraits;
template <class C, class T>
struct MemberPointerTraits<T C::*> {
    using Class = C;
    using Type = T;
};
template <class G>
struct GetterTraits;
template <class C, class R>
struct GetterTraits<R (C::*)() const> {
    using Type = std::remove_cvref_t<R>;
};
template <class C, class R>
struct GetterTraits<R (C::*)() const noexcept> {
    using Type = std::remove_cvref_t<R>;
};

// A settable property: read through its getter, written through its setter.
template <auto Getter, auto Setter>
struct PropertyMember {
    const char* name;
    static constexpr bool IsProperty = true;
    using Type = typename GetterTraits<decltype(Getter)>::Type;
    template <class C>
    static decltype(auto) Get(const C& c) {
        return (c.*Getter)();
    }
    template <class C, class V>
    static void Set(C& c, V&& v) {
        (c.*Setter)(std::forward<V>(v));
    }
};

template <class M>
struct MemberValueType;
template <auto Ptr>
struct MemberValueType<FieldMember<Ptr>> {
    using Type = typename MemberPointerTraits<decltype(Ptr)>::Type;
};
template <auto G, auto S>
struct MemberValueType<PropertyMember<G, S>> {
    using Type = typename PropertyMember<G, S>::Type;
};

// Root of a record hierarchy whose values are written as their own class
// while declared as the base (event bodies, for instance).
class DynamicRecord {
public:
    virtual ~DynamicRecord() = default;
    virtual void VorbWriteMembers(VorbWriter& w) const = 0;
};

namespace detail {
template <class T>
void WriteRecordMembers(VorbWriter& w, const T& obj);
}

}  // namespace Oradun::Vorb

// ---- preprocessor for-each over up to 256 arguments ----
#define VORB_PARENS ()
#define VORB_EXPAND(...) VORB_EXPAND4(VORB_EXPAND4(VORB_EXPAND4(VORB_EXPAND4(__VA_ARGS__))))
#define VORB_EXPAND4(...) VORB_EXPAND3(VORB_EXPAND3(VORB_EXPAND3(VORB_EXPAND3(__VA_ARGS__))))
#define VORB_EXPAND3(...) VORB_EXPAND2(VORB_EXPAND2(VORB_EXPAND2(VORB_EXPAND2(__VA_ARGS__))))
#define VORB_EXPAND2(...) VORB_EXPAND1(VORB_EXPAND1(VORB_EXPAND1(VORB_EXPAND1(__VA_ARGS__))))
#define VORB_EXPAND1(...) __VA_ARGS__
#define VORB_FOR_EACH(macro, ...) __VA_OPT__(VORB_EXPAND(VORB_FOR_EACH_HELPER(macro, __VA_ARGS__)))
#define VORB_FOR_EACH_HELPER(macro, a1, ...) \
    macro(a1) __VA_OPT__(, VORB_FOR_EACH_AGAIN VORB_PARENS(macro, __VA_ARGS__))
#define VORB_FOR_EACH_AGAIN() VORB_FOR_EACH_HELPER

// One field entry of a VORB_MEMBERS list.
#define VORB_FIELD(name)                           \
    ::Oradun::Vorb::FieldMember<&VorbSelf::name> { \
#name                                      \
    }
// One property entry: wire name, const getter, setter.
#define VORB_PROP(name, getter, setter)                                    \
    ::Oradun::Vorb::PropertyMember<&VorbSelf::getter, &VorbSelf::setter> { \
#name                                                              \
    }

#define VORB_DECLARE_COMMON(Type, isValue, ...)                           \
    using VorbSelf = Type;                                                \
    [[maybe_unused]] static constexpr bool VorbIsValueRecord = isValue;   \
    static constexpr const char* VorbTypeName() {                         \
        return #Type;                                                     \
    }                                                                     \
    static constexpr auto VorbMembers() {                                 \
        return std::make_tuple(__VA_ARGS__);                              \
    }                                                                     \
    void VorbWriteMembers(::Oradun::Vorb::VorbWriter& vorbWriter) const { \
        ::Oradun::Vorb::detail::WriteRecordMembers(vorbWriter, *this);    \
    }

// A reference record whose members are the listed public fields, in order.
#define VORB_RECORD(Type, ...) VORB_DECLARE_COMMON(Type, false, VORB_FOR_EACH(VORB_FIELD, __VA_ARGS__))
// A value record (no presence byte when held directly).
#define VORB_VALUE_RECORD(Type, ...) VORB_DECLARE_COMMON(Type, true, VORB_FOR_EACH(VORB_FIELD, __VA_ARGS__))
// A reference record with explicit VORB_FIELD / VORB_PROP entries.
#define VORB_MEMBERS(Type, ...) VORB_DECLARE_COMMON(Type, false, __VA_ARGS__)
#define VORB_VALUE_MEMBERS(Type, ...) VORB_DECLARE_COMMON(Type, true, __VA_ARGS__)
