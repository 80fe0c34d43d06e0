#pragma once
// The adapter from a loaded scene to navigation input: the static collider
// components (enabled, not triggers, on no body, no character capsules) of
// the chosen layers, in the order the colliders were made, as NavGeometry.
// Mapping (docs/ENGINE.md, "Navigation"): a box gives a box at its world
// centre with its rotation and half its scaled size; a mesh its triangles in
// world space, each wound so that its upward side is walkable; a sphere or a
// capsule the box round it.
#include <cstdint>
#include <functional>

#include "engine/navigation/NavGeometry.h"
#include "engine/physics/CollisionMatrix.h"

namespace Oradun::Physics {
class Collider;
class PhysicsScene;
}  // namespace Oradun::Physics

namespace Oradun::Engine {

// The area type of a collider's surfaces; null: all walkable.
using NavAreaOf = std::function<int32_t(const Physics::Collider&)>;

// layers: bit n takes the colliders of layer n.
NavGeometry CollectNavGeometry(Physics::PhysicsScene& physics, Physics::LayerMask layers,
                               const NavAreaOf& areaOf = {});

}  // namespace Oradun::Engine
