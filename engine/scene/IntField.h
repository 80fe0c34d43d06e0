#pragma once
// A template field kept in a member of another integer type (a layer mask,
// an enumeration): templates carry 32-bit integers, the member takes the
// value converted.
#include <cstdint>
#include <string>
#include <utility>
#include <variant>

#include "engine/scene/ComponentRegistry.h"

namespace Oradun::Engine {

template <class C, class M>
FieldInfo IntField(std::string name, M C::*member) {
    return {std::move(name), EFieldType::Int, [member](Component& c, const FieldValue& v) {
                static_cast<C&>(c).*member = static_cast<M>(std::get<int32_t>(v));
            }};
}

}  // namespace Oradun::Engine
