/*
 * SetActive, SetEnabled and LeavePass record a flag here and leave its effects to the scene, which
 * runs the callbacks or prunes its pass lists.
 */
#include "engine/scene/SceneObject.h"

#include "engine/core/EngineContext.h"
#include "engine/scene/Scene.h"

namespace Oradun::Engine {

SceneObject::SceneObject(Scene& scene, ObjectHandle handle, std::string name)
    : m_scene(scene), m_handle(handle), m_name(std::move(name)) {}

SceneObject::~SceneObject() = default;

void SceneObject::SetLayer(int layer) {
    if (layer < 0 || layer > kMaxLayer) {
        m_scene.Context().Log().LogErrorFormat("Layer {} of \"{}\" is outside 0..{}", layer, m_name,
                                               kMaxLayer);
        return;
    }
    m_layer = layer;
}

void SceneObject::SetActive(bool active) {
    if (m_destroyed || m_activeSelf == active) return;
    m_activeSelf = active;
    // While building, only the flag is stored; Commit's Refresh reads it later.
    if (!m_building) m_scene.Refresh(*this);
}

OwnerToken& SceneObject::Owner() {
    // Made on first use, so Destroy has nothing to stop for objects that never asked for it.
    if (!m_owner) m_owner.emplace(m_scene.Context());
    return *m_owner;
}

Component& SceneObject::Attach(std::unique_ptr<Component> component) {
    Component& ref = *component;
    m_scene.AttachComponent(*this, std::move(component));
    return ref;
}

// --- Component ------------------------------------------------------------------

Transform& Component::GetTransform() const {
    return m_object->GetTransform();
}

Scene& Component::GetScene() const {
    return m_object->GetScene();
}

OwnerToken& Component::Owner() const {
    return m_object->Owner();
}

void Component::LeavePass(uint8_t pass) {
    // The component stays listed until FreeDestroyed compacts, so a walk in progress is
    // undisturbed.
    m_unusedPasses |= pass;
    m_object->m_scene.MarkPruned(pass);
}

void Component::SetEnabled(bool enabled) {
    if (m_enabled == enabled || m_destroyed) return;
    m_enabled = enabled;
    // Before attachment or while building, only the flag changes; AttachComponent or Commit
    // applies it.
    if (m_object && !m_object->m_building) m_object->m_scene.RefreshComponent(*this);
}

}  // namespace Oradun::Engine
