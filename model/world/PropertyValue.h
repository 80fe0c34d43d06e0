#pragma once
// The untyped name -> value table of items and scene objects, as a tagged
// value. It holds the seven kinds of the property bag plus the integer and
// float widths a caller might put in by mistake, so a wrong kind is a clear
// error instead of a silent conversion.
#include <cstdint>
#include <string>
#include <variant>

#include "base/OrderedMap.h"
#include "model/world/Vec3.h"
#include "model/world/Vec4.h"

namespace MMO::Common {

// std::monostate is the absent value.
using PropertyValue = std::variant<std::monostate, bool, uint8_t, int8_t, int16_t, int32_t, int64_t, float,
                                   double, std::string, Vec3, Vec4>;

// Enumeration order is insertion order.
using PropertyTable = Oradun::Vorb::OrderedMap<std::string, PropertyValue>;

// Short name of the kind a value holds ("Int32", "Single", "Vec3", "null").
inline const char* ShortTypeName(const PropertyValue& v) {
    static constexpr const char* kNames[] = {"null",  "Boolean", "Byte",   "SByte",  "Int16", "Int32",
                                             "Int64", "Single",  "Double", "String", "Vec3",  "Vec4"};
    static_assert(std::size(kNames) == std::variant_size_v<PropertyValue>);
    return kNames[v.index()];
}

}  // namespace MMO::Common
