#pragma once
// The component types that object templates may name, each with its field
// table: the name a template uses for a field, its value type and where it
// is stored. Register once per scene at start-up:
//   types.Register<AutoRemove>("AutoRemove", {Field("m_time", &AutoRemove::m_time)});
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <variant>
#include <vector>

#include "engine/core/Quaternion.h"
#include "engine/core/Vector3.h"
#include "engine/scene/Component.h"
#include "engine/scene/FieldType.h"

namespace Oradun::Engine {

using FieldValue = std::variant<bool, int32_t, float, std::string, Vector3, Quaternion>;

struct FieldInfo {
    std::string name;
    EFieldType type = EFieldType::Bool;
    // Stores a value of `type` into the component.
    std::function<void(Component&, const FieldValue&)> set;
};

namespace detail {
template <class M>
constexpr EFieldType FieldTypeOf() {
    if constexpr (std::is_same_v<M, bool>)
        return EFieldType::Bool;
    else if constexpr (std::is_same_v<M, int32_t>)
        return EFieldType::Int;
    else if constexpr (std::is_same_v<M, float>)
        return EFieldType::Float;
    else if constexpr (std::is_same_v<M, std::string>)
        return EFieldType::String;
    else if constexpr (std::is_same_v<M, Vector3>)
        return EFieldType::Vector3;
    else {
        static_assert(std::is_same_v<M, Quaternion>, "no template field type for this member");
        return EFieldType::Quaternion;
    }
}
}  // namespace detail

// A field stored in a public data member of C.
template <class C, class M>
FieldInfo Field(std::string name, M C::*member) {
    return {std::move(name), detail::FieldTypeOf<M>(),
            [member](Component& c, const FieldValue& v) { static_cast<C&>(c).*member = std::get<M>(v); }};
}

struct ComponentType {
    std::string name;
    // The C++ type `make` builds: one name stands for one type.
    std::type_index type = typeid(void);
    std::function<std::unique_ptr<Component>()> make;
    std::vector<FieldInfo> fields;

    const FieldInfo* FindField(std::string_view field) const;
};

class ComponentRegistry {
public:
    // Registering the same type under its name again replaces its field
    // table for templates parsed from then on (those parsed before keep the
    // table they were read with); a name already taken by another type
    // throws std::logic_error
    // (a template naming it would otherwise build the wrong component).
    template <class T>
    void Register(std::string name, std::vector<FieldInfo> fields = {}) {
        static_assert(std::is_base_of_v<Component, T> && std::is_default_constructible_v<T>);
        Add({std::move(name), typeid(T), [] { return std::unique_ptr<Component>(std::make_unique<T>()); },
             std::move(fields)});
    }
    void Add(ComponentType type);
    // Null for an unknown name.
    const ComponentType* Find(std::string_view name) const;

private:
    std::vector<std::unique_ptr<ComponentType>> m_types;
    // Field tables replaced by a later registration of their type.
    std::vector<std::vector<FieldInfo>> m_retiredFields;
};

}  // namespace Oradun::Engine
