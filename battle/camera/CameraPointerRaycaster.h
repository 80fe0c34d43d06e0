#pragma once
// Pointer hits on 3D colliders for the UI system: the physics raycast from a
// camera through a screen point, as the battle camera sees the world.
#include <optional>

#include "engine/core/Vector2.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/scene/ObjectHandle.h"
#include "engine/ui/UiSystem.h"

namespace Oradun::Engine {
class EngineContext;
}

namespace Battle {

class CameraPointerRaycaster : public Oradun::Engine::IPhysicsPointerRaycaster {
public:
    // camera: the object carrying the render camera; looked up on every
    // raycast, so a destroyed camera simply hits nothing. [Units: m]
    CameraPointerRaycaster(Oradun::Engine::EngineContext& ctx, Oradun::Engine::ObjectHandle camera,
                           Oradun::Physics::LayerMask mask = Oradun::Physics::kAllLayers,
                           float maxDistance = 1000.0f)
        : m_ctx(ctx), m_camera(camera), m_mask(mask), m_maxDistance(maxDistance) {}

    // The object of the nearest collider under the screen point.
    std::optional<Oradun::Engine::ObjectHandle> Raycast(
        Oradun::Engine::Vector2 screenPosition) const override;

private:
    Oradun::Engine::EngineContext& m_ctx;
    Oradun::Engine::ObjectHandle m_camera;
    Oradun::Physics::LayerMask m_mask;
    float m_maxDistance;
};

}  // namespace Battle
