/*
 * Resolves a camera handle, shoots a physics ray from that camera through a screen point and
 * returns the handle of the object whose collider it meets, or nullopt when a link in that chain
 * is missing.
 */
#include "battle/camera/CameraPointerRaycaster.h"

#include "engine/core/EngineContext.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/render/Camera.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

namespace Battle {

using namespace Oradun::Engine;

std::optional<ObjectHandle> CameraPointerRaycaster::Raycast(Vector2 screenPosition) const {
    SceneObject* object = m_ctx.Module<Scene>().Find(m_camera);
    const auto* camera = object ? object->GetComponent<Render::Camera>() : nullptr;
    // A disabled camera takes no pointer hits, though its object still exists.
    if (!camera || !camera->IsActiveAndEnabled()) return std::nullopt;
    const Render::Ray ray = camera->ScreenPointToRay(screenPosition);
    auto& physics = m_ctx.Module<Oradun::Physics::PhysicsScene>();
    const auto hit = physics.World().Raycast(ray.origin, ray.direction, m_maxDistance, m_mask);
    if (!hit) return std::nullopt;
    const Oradun::Physics::Collider* collider = physics.FindCollider(hit->collider);
    if (!collider) return std::nullopt;
    return collider->Object().Handle();
}

}  // namespace Battle
