#pragma once
// Generational handles of the physics world: a stale handle (its object
// destroyed, the slot reused) reads as invalid instead of reaching another
// object. The zero handle is never valid.
#include <compare>
#include <cstdint>

namespace Oradun::Physics {

template <class Tag>
struct PhysicsHandle {
    uint32_t index = 0;       // slot + 1; 0 = none
    uint32_t generation = 0;  // bumped each time the slot is freed

    bool IsNone() const { return index == 0; }
    auto operator<=>(const PhysicsHandle&) const = default;
};

struct ColliderTag;
struct BodyTag;
struct CharacterTag;
using ColliderId = PhysicsHandle<ColliderTag>;
using BodyId = PhysicsHandle<BodyTag>;
using CharacterId = PhysicsHandle<CharacterTag>;

}  // namespace Oradun::Physics
