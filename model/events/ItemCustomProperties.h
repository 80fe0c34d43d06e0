#pragma once
// Typed property bag of replicated items and level objects: seven maps from
// name to value, one per kind, in wire order. A name may sit in two maps at
// once (the maps are independent); such a bag travels but cannot become one
// PropertyTable. Nothing is ever removed.
#include <cstdint>
#include <stdexcept>
#include <string>

#include "base/OrderedMap.h"
#include "model/serializer/VorbRecord.h"
#include "model/world/PropertyValue.h"
#include "model/world/Vec3.h"
#include "model/world/Vec4.h"

namespace MMO::Common {

// A table value of a kind the bag cannot hold.
class UnknownPropertyTypeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ItemCustomProperties {
public:
    template <class V>
    using Map = Oradun::Vorb::OrderedMap<std::string, V>;

    // Wire order. A map that arrives absent reads as an empty one.
    Map<float> m_floats;
    Map<int32_t> m_ints;
    Map<std::string> m_strings;
    Map<Vec4> m_vec4;
    Map<Vec3> m_vec3;
    Map<uint8_t> m_bytes;
    Map<bool> m_bools;

    ItemCustomProperties() = default;
    // Seven empty maps, then FromHashtable(table).
    explicit ItemCustomProperties(const PropertyTable& table) { FromHashtable(table); }

    // Add the entry, or replace the value already held under name in that kind's map.
    void SetFloat(const std::string& name, float f) { m_floats.Set(name, f); }
    void SetInt(const std::string& name, int32_t i) { m_ints.Set(name, i); }
    void SetString(const std::string& name, const std::string& s) { m_strings.Set(name, s); }
    void SetVec3(const std::string& name, const Vec3& v) { m_vec3.Set(name, v); }
    void SetVec4(const std::string& name, const Vec4& v) { m_vec4.Set(name, v); }
    void SetByte(const std::string& name, uint8_t i) { m_bytes.Set(name, i); }
    void SetBool(const std::string& name, bool i) { m_bools.Set(name, i); }

    // The stored value, else def (or the zero vector).
    float GetFloat(const std::string& name, float def) const { return Get(m_floats, name, def); }
    int32_t GetInt(const std::string& name, int32_t def) const { return Get(m_ints, name, def); }
    uint8_t GetByte(const std::string& name, uint8_t def) const { return Get(m_bytes, name, def); }
    bool GetBool(const std::string& name, bool def) const { return Get(m_bools, name, def); }
    std::string GetStr(const std::string& name, const std::string& def) const {
        return Get(m_strings, name, def);
    }
    Vec3 GetVec3(const std::string& name) const { return Get(m_vec3, name, Vec3::ZERO); }
    Vec4 GetVec4(const std::string& name) const { return Get(m_vec4, name, Vec4::ZERO); }

    // Adds every entry of table, picking the map by the value's exact kind.
    // Any other kind throws UnknownPropertyTypeError("unknown property type!
    // TYPE:<kind>"); entries taken before it stay.
    void FromHashtable(const PropertyTable& table);
    // One table of every entry: floats, ints, strings, Vec3, Vec4, bytes,
    // bools. A name held in two maps throws Oradun::Vorb::DuplicateKeyError.
    PropertyTable ToHashtable() const;

    bool operator==(const ItemCustomProperties&) const = default;

    VORB_RECORD(ItemCustomProperties, m_floats, m_ints, m_strings, m_vec4, m_vec3, m_bytes, m_bools)

private:
    template <class V>
    static V Get(const Map<V>& map, const std::string& name, const V& def) {
        const V* v = map.Find(name);
        return v ? *v : def;
    }
};

}  // namespace MMO::Common
