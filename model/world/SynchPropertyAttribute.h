#pragma once
// Marks the fields of a scene-object class that are its properties: the
// server addresses them by field name and the level export writes exactly
// these. A class lists its own marked fields once, in declaration order:
//
//   struct Destroyable : SceneObjectBase {
//       int32_t hp = 100;
//       bool isDead = false;
//       SYNCH_PROPERTIES_OF(Destroyable, SceneObjectBase, hp, isDead)
//   };
//
// SYNCH_PROPERTIES(Type, fields...) for a class whose bases mark nothing.
// The export lists a class's own fields first, then its base's.
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "model/serializer/VorbRecord.h"
#include "model/world/ISceneObject.h"
#include "model/world/SceneSerializeWrapper.h"

namespace MMO::Common::World {

template <auto Ptr>
struct SynchField {
    const char* name;
    template <class C>
    static const auto& Get(const C& c) {
        return c.*Ptr;
    }
};

// A field's value as the level file holds it.
template <class T>
SOPropertyValue ToSOPropertyValue(const T& v) {
    using U = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<U, int32_t> || std::is_same_v<U, float> || std::is_same_v<U, bool> ||
                  std::is_same_v<U, std::string> || std::is_same_v<U, Vec3> ||
                  std::is_same_v<U, std::vector<int32_t>>) {
        return SOPropertyValue(v);
    } else if constexpr (std::is_enum_v<U>) {
        static_assert(std::is_same_v<std::underlying_type_t<U>, int32_t>, "exported enumerations are 32-bit");
        return SOPropertyValue(static_cast<int32_t>(v));
    } else if constexpr (std::is_same_v<U, SceneObjectId>) {
        return SOPropertyValue(v);
    } else if constexpr (std::is_pointer_v<U>) {
        static_assert(std::is_base_of_v<ISceneObject, std::remove_cv_t<std::remove_pointer_t<U>>>,
                      "only scene objects are exported by reference");
        return SceneObjectId{v ? v->Id() : -1};
    } else if constexpr (requires {
                             typename U::element_type;
                             v.get();
                         }) {
        return ToSOPropertyValue(v.get());
    } else if constexpr (requires {
                             v.has_value();
                             *v;
                         }) {
        if (!v) return SceneObjectId{-1};
        return ToSOPropertyValue(*v);
    } else {
        static_assert(sizeof(U) == 0, "field kind has no level-file form");
    }
}

namespace detail {
template <class T>
concept HasSynchProperties = requires {
    typename T::SynchSelf;
    T::SynchMembers();
};
}  // namespace detail

// Appends one SOPropertyWrapper per marked field of obj's class, own fields
// first, then those of its bases.
template <class T>
void CollectSynchProperties(const T& obj, std::vector<SOPropertyWrapper>& out) {
    if constexpr (detail::HasSynchProperties<T>) {
        using S = typename T::SynchSelf;
        const S& self = obj;
        std::apply(
            [&](const auto&... m) {
                (out.push_back({m.name, ToSOPropertyValue(m.Get(self))}), ...);
            },
            S::SynchMembers());
        using B = typename S::SynchBase;
        if constexpr (!std::is_void_v<B>) CollectSynchProperties<B>(self, out);
    }
}

template <class T>
std::vector<SOPropertyWrapper> SynchProperties(const T& obj) {
    std::vector<SOPropertyWrapper> out;
    CollectSynchProperties(obj, out);
    return out;
}

// The names of the marked fields, in export order.
template <class T>
std::vector<std::string> SynchPropertyNames() {
    std::vector<std::string> out;
    if constexpr (detail::HasSynchProperties<T>) {
        using S = typename T::SynchSelf;
        std::apply([&](const auto&... m) { (out.push_back(m.name), ...); }, S::SynchMembers());
        using B = typename S::SynchBase;
        if constexpr (!std::is_void_v<B>) {
            auto base = SynchPropertyNames<B>();
            out.insert(out.end(), base.begin(), base.end());
        }
    }
    return out;
}

}  // namespace MMO::Common::World

#define SYNCH_FIELD(name)                                \
    ::MMO::Common::World::SynchField<&SynchSelf::name> { \
#name                                            \
    }
#define SYNCH_PROPERTIES_IMPL(Type, Base, ...)                           \
    using SynchSelf = Type;                                              \
    using SynchBase = Base;                                              \
    static constexpr auto SynchMembers() {                               \
        return std::make_tuple(VORB_FOR_EACH(SYNCH_FIELD, __VA_ARGS__)); \
    }
// Marked fields of a class whose bases mark none.
#define SYNCH_PROPERTIES(Type, ...) SYNCH_PROPERTIES_IMPL(Type, void, __VA_ARGS__)
// Marked fields of a class whose base class Base marks its own.
#define SYNCH_PROPERTIES_OF(Type, Base, ...) SYNCH_PROPERTIES_IMPL(Type, Base, __VA_ARGS__)
