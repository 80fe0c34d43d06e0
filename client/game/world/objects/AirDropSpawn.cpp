/*
 * Answers the drop event by creating the drop template as a child of the spot and triggering its
 * animation; other events, or a missing template, do nothing.
 */
#include "client/game/world/objects/AirDropSpawn.h"

#include "engine/animation/AnimatorComponent.h"
#include "engine/scene/Scene.h"
#include "model/world/SceneObjectTypes.h"

namespace MMO::Client::Vantor::World::Objects {

using namespace Oradun::Engine;
using Events = MMO::Common::World::SceneObjectTypes::AirDropSpawn::EEvents;

void AirDropSpawn::HandleEvent(int32_t iEventId, const MMO::Common::PropertyTable& param) {
    (void)param;
    if (iEventId != static_cast<int32_t>(Events::ON_DROP) || !m_dropViewPref) return;
    InstantiateParams below;
    below.parent = &GetTransform();
    SceneObject* view = Instantiate(GetScene(), *m_dropViewPref, below);
    if (!view) return;
    Transform& t = view->GetTransform();
    // The local pose is reset so that the view stands exactly on the spot, whatever pose the
    // instance came with.
    t.SetLocalPosition(Vector3::Zero());
    t.SetLocalRotation(Quaternion::Identity());
    t.SetLocalScale(Vector3::One());
    m_dropView = view->Handle();
    if (auto* anim = view->GetComponentInChildren<AnimatorComponent>())
        if (Animator* a = anim->GetAnimator()) a->SetTrigger(kDropAnimation);
}

}  // namespace MMO::Client::Vantor::World::Objects
