#pragma once
// A generational reference to a scene object: the slot index and the slot's
// generation when the handle was taken. Destroying the object moves the
// generation on at once, so an old handle reads as destroyed (Scene::Find
// gives null) instead of reaching a freed or reused slot.
#include <cstdint>

namespace Oradun::Engine {

struct ObjectHandle {
    uint32_t index = 0;
    // 0 never names a live object: a default handle is empty.
    uint32_t generation = 0;

    bool Empty() const { return generation == 0; }
    bool operator==(const ObjectHandle&) const = default;
};

}  // namespace Oradun::Engine
