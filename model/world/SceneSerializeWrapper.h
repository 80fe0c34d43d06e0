#pragma once
// Records of the level file that the level export writes for the servers.
// Each is a plain struct whose members are its content in file order.
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "model/world/Vec3.h"

namespace MMO::Common::World {

// A reference to another scene object; -1 stands for none. Attribute id.
struct SceneObjectId {
    int32_t id = -1;
    bool operator==(const SceneObjectId&) const = default;
};

// The value of one exported property. Enumeration values are kept as their
// number; absent values and object references are SceneObjectId.
using SOPropertyValue =
    std::variant<int32_t, float, bool, std::string, Vec3, std::vector<int32_t>, SceneObjectId>;

// One property: elements name, value.
struct SOPropertyWrapper {
    std::string name;
    SOPropertyValue value = SceneObjectId{};
    bool operator==(const SOPropertyWrapper&) const = default;
};

// One scene object. Attributes id, type, rulesType, parentId, updatable,
// enabled; elements pos, rot, properties, brothers.
struct SceneObjectSerializeWrapper {
    int32_t id = 0;
    std::string type;
    int32_t rulesType = 5;  // EGameRules::UNDEFINED: under no rules object
    Vec3 pos;
    Vec3 rot;  // Euler angles in degrees
    int32_t parentId = -1;
    bool updatable = true;
    bool enabled = true;
    std::vector<SOPropertyWrapper> properties;
    std::vector<int32_t> brothers;  // other objects on the same level node
    bool operator==(const SceneObjectSerializeWrapper&) const = default;
};

// The root of a level file: elements name, rulesObjectIds, objects.
struct SceneSerializeWrapper {
    std::string name;
    std::vector<int32_t> rulesObjectIds;  // one per rules slot, -1 for an empty slot
    std::vector<SceneObjectSerializeWrapper> objects;
    bool operator==(const SceneSerializeWrapper&) const = default;
};

}  // namespace MMO::Common::World
