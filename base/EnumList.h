#pragma once

// One list per enumeration. Each enumeration's members are written once as
// an X-macro list and everything else (the enum itself, its names, its
// defined-value test) is generated from that list:
//
//   #define RC_EXAMPLE_LIST(X) X(First, 0) X(Second, 1) X(Fifth, 5)
//   RC_ENUM(EExample, int32_t, RC_EXAMPLE_LIST)
//
// RC_ENUM goes at namespace scope; EnumName/EnumDefined/EnumEntries are found
// by argument-dependent lookup. For an enum nested in a class use
// RC_ENUM_DECLARE inside the class and RC_ENUM_FUNCTIONS at namespace scope
// with the qualified name.

#include <array>
#include <cstddef>
#include <string_view>

namespace Oradun::Enums {

template <class E>
struct EnumEntry {
    E value;
    std::string_view name;
};

}  // namespace Oradun::Enums

#define RC_ENUM_MEMBER_(name, value) name = (value),
#define RC_ENUM_ENTRY_(name, value) ::Oradun::Enums::EnumEntry<RcEnumT_>{RcEnumT_::name, #name},

#define RC_ENUM_DECLARE(Type, Underlying, LIST) enum class Type : Underlying { LIST(RC_ENUM_MEMBER_) };

// The entries in list order; linear lookup is fine for the sizes we have
// (at most a few hundred members) and keeps the table constexpr.
#define RC_ENUM_FUNCTIONS(Type, LIST)                                        \
    [[maybe_unused]] constexpr auto EnumEntries(const Type*) {               \
        using RcEnumT_ = Type;                                               \
        return std::array{LIST(RC_ENUM_ENTRY_)};                             \
    }                                                                        \
    /* The member's name, or an empty view for a value with no member. */    \
    [[maybe_unused]] constexpr std::string_view EnumName(Type v) {           \
        for (const auto& e : EnumEntries(static_cast<const Type*>(nullptr))) \
            if (e.value == v) return e.name;                                 \
        return {};                                                           \
    }                                                                        \
    [[maybe_unused]] constexpr bool EnumDefined(Type v) {                    \
        return !EnumName(v).empty();                                         \
    }

#define RC_ENUM(Type, Underlying, LIST)     \
    RC_ENUM_DECLARE(Type, Underlying, LIST) \
    RC_ENUM_FUNCTIONS(Type, LIST)

namespace Oradun::Enums {

// Every member of E in list order.
template <class E>
constexpr auto Entries() {
    return EnumEntries(static_cast<const E*>(nullptr));
}

// The name of v, or fallback when v has no member.
template <class E>
constexpr std::string_view NameOr(E v, std::string_view fallback) {
    auto n = EnumName(v);
    return n.empty() ? fallback : n;
}

}  // namespace Oradun::Enums
