#pragma once
// A record's member list names only its own members. A record derived from
// another record declares that base here, so the JSON form carries the
// inherited members (base first) and a "__class" tag naming the derived
// class may be read where the base is expected:
//
//   struct Derived : Base { ...; VORB_RECORD(Derived, ...) };
//   RC_JSON_RECORD_BASE(Derived, Base)   // at namespace scope
//
// One base per record; chains follow the base's own declaration.

#include <type_traits>

namespace MMO::DbProxy {

template <class T>
struct JsonRecordBase {
    using Type = void;
};

}  // namespace MMO::DbProxy

#define RC_JSON_RECORD_BASE(Derived, Base)               \
    template <>                                          \
    struct MMO::DbProxy::JsonRecordBase<Derived> {       \
        static_assert(std::is_base_of_v<Base, Derived>); \
        using Type = Base;                               \
    };
