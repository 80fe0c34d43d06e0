/*
 * Converts between the bag's seven typed maps and a single PropertyTable of mixed values. Loading
 * dispatches each value to the setter of its kind and so merges into what the bag already holds,
 * while exporting joins the maps into a new table.
 */
#include "model/events/ItemCustomProperties.h"

#include <type_traits>
#include <variant>

namespace MMO::Common {

// Replacement works only within one kind: if the bag holds int "a" = 5 and the table brings float
// "a" = 1.5, both stay, and a later ToHashtable throws.
void ItemCustomProperties::FromHashtable(const PropertyTable& table) {
    for (const auto& entry : table) {
        const std::string& name = entry.first;
        const auto& value = entry.second;
        std::visit(
            [&](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                // Types must match exactly, so a bool or byte is never widened into the int map.
                if constexpr (std::is_same_v<T, int32_t>)
                    SetInt(name, v);
                else if constexpr (std::is_same_v<T, float>)
                    SetFloat(name, v);
                else if constexpr (std::is_same_v<T, std::string>)
                    SetString(name, v);
                else if constexpr (std::is_same_v<T, Vec3>)
                    SetVec3(name, v);
                else if constexpr (std::is_same_v<T, Vec4>)
                    SetVec4(name, v);
                else if constexpr (std::is_same_v<T, uint8_t>)
                    SetByte(name, v);
                else if constexpr (std::is_same_v<T, bool>)
                    SetBool(name, v);
                else
                    throw UnknownPropertyTypeError(std::string("unknown property type! TYPE:") +
                                                   ShortTypeName(value));
            },
            value);
    }
}

PropertyTable ItemCustomProperties::ToHashtable() const {
    PropertyTable table;
    for (const auto& [k, v] : m_floats) table.Add(k, v);
    for (const auto& [k, v] : m_ints) table.Add(k, v);
    for (const auto& [k, v] : m_strings) table.Add(k, v);
    // Vec3 precedes Vec4 here, the reverse of their order in VORB_RECORD.
    for (const auto& [k, v] : m_vec3) table.Add(k, v);
    for (const auto& [k, v] : m_vec4) table.Add(k, v);
    for (const auto& [k, v] : m_bytes) table.Add(k, v);
    for (const auto& [k, v] : m_bools) table.Add(k, v);
    return table;
}

}  // namespace MMO::Common
