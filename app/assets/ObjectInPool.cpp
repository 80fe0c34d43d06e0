/*
 * Moves a pooled object between taken and released, and lets it follow a parent or expire while
 * active. SetUsed keeps the active flag, the pool's count and the acquisition number in step.
 * SetNoUse reaches it at once or through a timer, and LateUpdate calls SetNoUse when the
 * auto-release time has passed.
 */
#include "app/assets/ObjectInPool.h"

#include "app/assets/ObjectsPool.h"
#include "engine/core/EngineContext.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

using namespace Oradun::Engine;

namespace Battle {

// Delays up to this release at once. [Seconds]
static constexpr float kImmediateReleaseDelay = 0.01f;

void ObjectInPool::Register(ComponentRegistry& types) {
    types.Register<ObjectInPool>("ObjectInPool",
                                 {Field("m_fAvtoDeleteTime", &ObjectInPool::m_fAvtoDeleteTime)});
}

void ObjectInPool::SetUsed(bool used) {
    // A repeated call stops here, or the pool would be told twice about one change.
    if (used == m_bUsed) return;
    m_bUsed = used;
    const auto pool = m_parentPool.Obj();
    if (used) {
        ++m_acquisition;
        m_fCreationTime = Object().GetScene().Context().Clock().Time();
        Object().SetActive(true);
        if (pool) pool->OnUsed();
        OnAwakeFromPool();
    } else {
        m_transformParent = {};
        Object().SetActive(false);
        if (pool) pool->OnNotUsed();
    }
}

// Drops the parent left by the last user, so SetTransformParent has to come after the object is
// taken.
void ObjectInPool::OnAwakeFromPool() {
    m_transformParent = {};
    m_bParentPosOnly = false;
    onAwake.Invoke(true);
}

void ObjectInPool::SetTransformParent(Transform* parent, bool bPosOnly) {
    m_transformParent = parent ? parent->Object().Handle() : ObjectHandle{};
    m_bParentPosOnly = bPosOnly;
}

void ObjectInPool::SetNoUse(float fTimeDelay) {
    if (fTimeDelay > kImmediateReleaseDelay) {
        // Bound to this acquisition: a later user keeps the object.
        const uint64_t acquisition = m_acquisition;
        // If acquisition 5 is released early and the object is taken again as 6, the timer
        // compares 6 with 5 and does nothing.
        Object().GetScene().Context().Timers().Invoke(Object().Owner(), "SetNotUseDelayImpl", fTimeDelay,
                                                      [this, acquisition] {
                                                          if (m_acquisition == acquisition) SetNoUse(0.0f);
                                                      });
        return;
    }
    SetUsed(false);
    m_transformParent = {};
    onAwake.Invoke(false);
}

void ObjectInPool::LateUpdate() {
    if (!Object().ActiveInHierarchy()) return;
    const float now = Object().GetScene().Context().Clock().Time();
    // Taken at 10 s with a limit of 3, the object is released at the first late update past 13 s.
    if (m_bUsed && m_fAvtoDeleteTime > 0.0f && now - m_fCreationTime > m_fAvtoDeleteTime) SetNoUse(0.0f);
    if (!m_transformParent.Empty()) {
        // Looked up by handle each frame; when the parent is no longer found, the object stays
        // where it was.
        if (SceneObject* parent = Object().GetScene().Find(m_transformParent)) {
            Object().GetTransform().SetPosition(parent->GetTransform().Position());
            if (!m_bParentPosOnly) Object().GetTransform().SetRotation(parent->GetTransform().Rotation());
        }
    }
    OnLateUpdate();
}

}  // namespace Battle
