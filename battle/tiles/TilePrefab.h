#pragma once
// A cell or shape template of the tile map: a name and the code that fills
// a fresh object with its components and children. Brush templates carry
// the variant index an extended brush made from them starts with.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/Quaternion.h"
#include "engine/core/Vector3.h"

namespace Oradun::Engine {
class Scene;
class SceneObject;
class Transform;
}  // namespace Oradun::Engine

namespace Battle {

class TilePrefab {
public:
    using Build = std::function<void(Oradun::Engine::SceneObject& root)>;

    TilePrefab(std::string name, Build build,
               Oradun::Engine::Quaternion rotation = Oradun::Engine::Quaternion::Identity())
        : m_name(std::move(name)), m_build(std::move(build)), m_rotation(rotation) {}

    const std::string& Name() const { return m_name; }
    // The template's own rotation (kept by a shape that gets no turn).
    Oradun::Engine::Quaternion Rotation() const { return m_rotation; }

    // Set for a template of an extended brush: the variant index its
    // instances take over (-1: none chosen).
    std::optional<int32_t> variantId;

    // A new object named `name` (empty: the template's name) under parent
    // at the world position, with `rotation` (unset: the template's own).
    Oradun::Engine::SceneObject& Instantiate(Oradun::Engine::Scene& scene, Oradun::Engine::Transform* parent,
                                             const Oradun::Engine::Vector3& position,
                                             const std::optional<Oradun::Engine::Quaternion>& rotation = {},
                                             const std::string& name = {}) const;

    // The same template carrying another variant index.
    std::shared_ptr<const TilePrefab> WithVariant(int32_t id) const;

private:
    std::string m_name;
    Build m_build;
    Oradun::Engine::Quaternion m_rotation;
};

using TilePrefabPtr = std::shared_ptr<const TilePrefab>;

}  // namespace Battle
