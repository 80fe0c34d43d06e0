#pragma once
// The compound form of a scene-object replication (object id -1): one
// property bag that carries the changes of several objects. Each entry's
// name is "<id>.<property>": the object's id in decimal (digits only, at
// most int32), a dot, then the property name (not empty, taken whole, so it
// may hold dots of its own); the value is the property's value. Entries of
// one object form its table in the bag's own order (floats, ints, strings,
// Vec3, Vec4, bytes, bools, each in wire order); objects come in the order
// their first entry appears. Anything else makes the whole compound
// malformed: nothing of it is applied.
#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "model/events/ItemCustomProperties.h"
#include "model/world/PropertyValue.h"

namespace MMO::Client::Vantor::World {

struct CompoundEntry {
    int32_t id;
    MMO::Common::PropertyTable properties;
};

// The objects' tables, or the reason the compound is malformed (the bad
// name quoted to a short prefix).
using CompoundResult = std::variant<std::vector<CompoundEntry>, std::string>;

CompoundResult DecodeCompound(const MMO::Common::ItemCustomProperties& bag);

// The bag that DecodeCompound reads back as entries (the senders' form).
MMO::Common::ItemCustomProperties EncodeCompound(const std::vector<CompoundEntry>& entries);

}  // namespace MMO::Client::Vantor::World
