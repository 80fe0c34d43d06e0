#pragma once
// The value types a template may give a component field.
#include <cstdint>

#include "base/EnumList.h"

namespace Oradun::Engine {

// Vector3 is a JSON array of 3 numbers; Quaternion an array of 3 Euler
// angles in degrees.
#define RC_FIELD_TYPE_LIST(X) \
    X(Bool, 0)                \
    X(Int, 1)                 \
    X(Float, 2)               \
    X(String, 3)              \
    X(Vector3, 4)             \
    X(Quaternion, 5)
RC_ENUM(EFieldType, int32_t, RC_FIELD_TYPE_LIST)

}  // namespace Oradun::Engine
