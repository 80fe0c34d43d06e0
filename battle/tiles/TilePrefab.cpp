/*
 * Makes scene objects from a template, and copies of a template that differ only in their variant
 * index.
 */
#include "battle/tiles/TilePrefab.h"

#include "engine/scene/Scene.h"

namespace Battle {

using namespace Oradun::Engine;

SceneObject& TilePrefab::Instantiate(Scene& scene, Transform* parent, const Vector3& position,
                                     const std::optional<Quaternion>& rotation,
                                     const std::string& name) const {
    SceneObject& obj = scene.CreateObject(name.empty() ? m_name : name, parent);
    obj.GetTransform().SetPositionAndRotation(position, rotation.value_or(m_rotation));
    // Runs last, so the build code finds the object already placed. An empty function is skipped,
    // since calling it would throw.
    if (m_build) m_build(obj);
    return obj;
}

std::shared_ptr<const TilePrefab> TilePrefab::WithVariant(int32_t id) const {
    auto copy = std::make_shared<TilePrefab>(*this);
    copy->variantId = id;
    return copy;
}

}  // namespace Battle
