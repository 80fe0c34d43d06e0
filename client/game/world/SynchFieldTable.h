#pragma once
// The by-name access of a level object's synchronised fields: one table per
// class, built at compile time from the class's SYNCH_PROPERTIES member
// list (own fields first, then the bases'). The server may reach these
// fields and nothing else; a value must be of the field's own kind.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "model/world/PropertyValue.h"
#include "model/world/SynchPropertyAttribute.h"

namespace MMO::Client::Vantor::World::Objects {

class SceneObjectWrapper;

// A value of another kind than the named field's (or a "$enabled" that is
// not a bool): ends the processing of the message that carried it.
class PropertyTypeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// How a field kind meets PropertyValue. Kinds without a wire form (lists,
// references to other objects) cannot be set from the wire and read as
// absent.
template <class T>
struct FieldCodec {
    static constexpr bool kSettable = false;
    static constexpr const char* kKind = "none";
    static bool From(const MMO::Common::PropertyValue&, T&) { return false; }
    static MMO::Common::PropertyValue To(const T&) { return {}; }
};

template <class T>
requires(std::is_same_v<T, int32_t> || std::is_same_v<T, float> || std::is_same_v<T, bool> ||
         std::is_same_v<T, std::string> || std::is_same_v<T, MMO::Common::Vec3>) struct FieldCodec<T> {
    static constexpr bool kSettable = true;
    static constexpr const char* kKind = std::is_same_v<T, int32_t>       ? "Int32"
                                         : std::is_same_v<T, float>       ? "Single"
                                         : std::is_same_v<T, bool>        ? "Boolean"
                                         : std::is_same_v<T, std::string> ? "String"
                                                                          : "Vec3";
    static bool From(const MMO::Common::PropertyValue& v, T& out) {
        const T* p = std::get_if<T>(&v);
        if (!p) return false;
        out = *p;
        return true;
    }
    static MMO::Common::PropertyValue To(const T& v) { return v; }
};

// Enumerations travel as their 32-bit number.
template <class T>
requires std::is_enum_v<T>
struct FieldCodec<T> {
    static_assert(std::is_same_v<std::underlying_type_t<T>, int32_t>, "synchronised enumerations are 32-bit");
    static constexpr bool kSettable = true;
    static constexpr const char* kKind = "Int32";
    static bool From(const MMO::Common::PropertyValue& v, T& out) {
        const int32_t* p = std::get_if<int32_t>(&v);
        if (!p) return false;
        out = static_cast<T>(*p);
        return true;
    }
    static MMO::Common::PropertyValue To(const T& v) { return static_cast<int32_t>(v); }
};

// An optional field takes the absent value or its inner kind.
template <class U>
requires FieldCodec<U>::kSettable struct FieldCodec<std::optional<U>> {
    static constexpr bool kSettable = true;
    static constexpr const char* kKind = FieldCodec<U>::kKind;
    static bool From(const MMO::Common::PropertyValue& v, std::optional<U>& out) {
        if (std::holds_alternative<std::monostate>(v)) {
            out.reset();
            return true;
        }
        U inner{};
        if (!FieldCodec<U>::From(v, inner)) return false;
        out = std::move(inner);
        return true;
    }
    static MMO::Common::PropertyValue To(const std::optional<U>& v) {
        return v ? FieldCodec<U>::To(*v) : MMO::Common::PropertyValue{};
    }
};

struct FieldAccess {
    const char* name;
    const char* kind;  // the PropertyValue kind it takes; "none": not settable
    // False when the value is of another kind (nothing is stored then).
    bool (*set)(SceneObjectWrapper&, const MMO::Common::PropertyValue&);
    MMO::Common::PropertyValue (*get)(const SceneObjectWrapper&);
    MMO::Common::World::SOPropertyValue (*exportValue)(const SceneObjectWrapper&);
};

class FieldTable {
public:
    FieldTable() = default;
    explicit FieldTable(std::vector<FieldAccess> fields) : m_fields(std::move(fields)) {}

    // The field of that name, own fields before the bases'; null for none.
    const FieldAccess* Find(std::string_view name) const {
        for (const auto& f : m_fields)
            if (name == f.name) return &f;
        return nullptr;
    }
    const std::vector<FieldAccess>& Fields() const { return m_fields; }

    // The table of T (a SceneObjectWrapper class), made once.
    template <class T>
    static const FieldTable& Of();

private:
    std::vector<FieldAccess> m_fields;
};

namespace detail {

template <class T, auto Ptr>
FieldAccess MakeFieldAccess(const char* name) {
    using F = std::remove_cvref_t<decltype(std::declval<T&>().*Ptr)>;
    FieldAccess a{};
    a.name = name;
    a.kind = FieldCodec<F>::kKind;
    a.set = [](SceneObjectWrapper& o, const MMO::Common::PropertyValue& v) {
        return FieldCodec<F>::From(v, static_cast<T&>(o).*Ptr);
    };
    a.get = [](const SceneObjectWrapper& o) { return FieldCodec<F>::To(static_cast<const T&>(o).*Ptr); };
    a.exportValue = [](const SceneObjectWrapper& o) {
        return MMO::Common::World::ToSOPropertyValue(static_cast<const T&>(o).*Ptr);
    };
    return a;
}

template <class T, auto Ptr>
FieldAccess FieldOf(const MMO::Common::World::SynchField<Ptr>& f) {
    return MakeFieldAccess<T, Ptr>(f.name);
}

template <class T>
void CollectFields(std::vector<FieldAccess>& out) {
    if constexpr (MMO::Common::World::detail::HasSynchProperties<T>) {
        using S = typename T::SynchSelf;
        static_assert(std::is_base_of_v<SceneObjectWrapper, S>, "synchronised classes are level objects");
        std::apply([&](const auto&... m) { (out.push_back(FieldOf<S>(m)), ...); }, S::SynchMembers());
        using B = typename S::SynchBase;
        if constexpr (!std::is_void_v<B>) CollectFields<B>(out);
    }
}

}  // namespace detail

template <class T>
const FieldTable& FieldTable::Of() {
    static const FieldTable table = [] {
        std::vector<FieldAccess> fields;
        detail::CollectFields<T>(fields);
        return FieldTable(std::move(fields));
    }();
    return table;
}

}  // namespace MMO::Client::Vantor::World::Objects
