/*
 * Turns hit-point changes, death and on/off switches of a level object into effects, damage poses
 * and a wreck. An hp change adjusts the pose first and then plays the damage effect at the
 * resulting place. The death event switches the object off and plays its effect, while the enabled
 * hook alone creates and removes the wreck, tracked through one handle.
 */
#include "client/game/world/objects/Destroyable.h"

#include "client/game/world/objects/LevelEffects.h"
#include "engine/scene/Scene.h"
#include "model/world/SceneObjectTypes.h"

namespace MMO::Client::Vantor::World::Objects {

using namespace Oradun::Engine;
using Events = MMO::Common::World::SceneObjectTypes::Destroyable::EEvents;

namespace {

// The recursion reaches wrappers at every depth, the root's own included.
void MarkStatic(SceneObject& o) {
    for (SceneObjectWrapper* w : o.GetComponents<SceneObjectWrapper>()) w->m_static = true;
    for (Transform* child : o.GetTransform().Children()) MarkStatic(child->Object());
}

}  // namespace

void Destroyable::HandleEvent(int32_t iEventId, const MMO::Common::PropertyTable& param) {
    (void)param;
    if (iEventId != static_cast<int32_t>(Events::ON_DEATH)) return;
    // Events never belong to the initial state: the effect always plays.
    Enabled(false);
    SpawnPooledEffect(Game(), m_destroyEffect, GetTransform().Position(), GetTransform().Rotation(),
                      kEffectSeconds);
}

void Destroyable::OnPropertyChanged(const std::string& strName) {
    if (strName != "hp" || !m_damageEffect) return;
    Transform& t = GetTransform();
    if (m_eDamageAnimMode == EDamageAnimMode::UNDERGROUND) {
        // The step is relative and ignores the amount of damage: three hp changes lower the object
        // by 3.9.
        t.SetPosition(t.Position() - Vector3(0.0f, kUndergroundStep, 0.0f));
    } else if (m_eDamageAnimMode == EDamageAnimMode::FRAMES) {
        // The sign test comes first because a negative hp cast to size_t would become a huge
        // index; an hp without a frame leaves the shown frame as it is.
        if (hp >= 0 && static_cast<size_t>(hp) < m_hpFrames.size()) {
            for (ObjectHandle frame : m_hpFrames) SetActiveIfLive(GetScene(), frame, false);
            SetActiveIfLive(GetScene(), m_hpFrames[static_cast<size_t>(hp)], true);
        }
    }
    if (!InReplication) SpawnPooledEffect(Game(), m_damageEffect, t.Position(), t.Rotation(), kEffectSeconds);
}

void Destroyable::OnEnabledChanged() {
    Oradun::Engine::Scene& scene = GetScene();
    // The old wreck goes before anything else, so repeated calls never leave two standing.
    if (SceneObject* old = FindLive(scene, m_replaceObjInstance)) scene.Destroy(*old);
    m_replaceObjInstance = {};
    if (Enabled() || !m_replaceObject) return;
    InstantiateParams at;
    at.position = GetTransform().Position();
    at.rotation = GetTransform().Rotation();
    if (SceneObject* made = Instantiate(scene, *m_replaceObject, at)) {
        m_replaceObjInstance = made->Handle();
        // The engine keeps no static flag on nodes: the wreck's own level
        // objects are marked.
        MarkStatic(*made);
    }
}

}  // namespace MMO::Client::Vantor::World::Objects
