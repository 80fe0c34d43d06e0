/*
 * Keeps the scene, object handle and component id in place of the wrapper, and looks the wrapper
 * up afresh on each read; the scene is a plain pointer and must outlive the reference.
 */
#include "client/game/world/objects/WrapperRef.h"

#include "client/game/world/SceneObjectWrapper.h"
#include "engine/scene/Scene.h"

namespace MMO::Client::Vantor::World::Objects {

WrapperRef::WrapperRef(SceneObjectWrapper* target) {
    if (!target) return;
    m_scene = &target->GetScene();
    m_object = target->Object().Handle();
    m_component = target->Oradun::Engine::Component::Id();
}

SceneObjectWrapper* WrapperRef::get() const {
    if (!m_scene) return nullptr;
    Oradun::Engine::SceneObject* o = m_scene->Find(m_object);
    if (!o || o->Destroyed()) return nullptr;
    // An object can carry several wrappers, so the id picks the one that was referenced.
    for (SceneObjectWrapper* w : o->GetComponents<SceneObjectWrapper>())
        if (w->Oradun::Engine::Component::Id() == m_component) return w;
    return nullptr;
}

}  // namespace MMO::Client::Vantor::World::Objects
