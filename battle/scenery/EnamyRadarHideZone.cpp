/*
 * Turns trigger contacts into radar hiding by passing each enter or exit straight to the views on
 * the collider's object; the zone itself keeps no record of who is inside.
 */
#include "battle/scenery/EnamyRadarHideZone.h"

#include "client/game/ItemView.h"
#include "engine/scene/SceneObject.h"

namespace Battle::Scenery {

void EnamyRadarHideZone::Start() {
    if (auto* box = Object().GetComponent<Oradun::Physics::BoxCollider>()) box->SetIsTrigger(true);
}

void EnamyRadarHideZone::Tell(Oradun::Physics::Collider* other, bool hide) {
    // A collider gone before its exit has no view left to tell.
    if (!other) return;
    // ItemView need not derive from IRadarHideable: the cast finds the views whose actual class
    // implements both.
    for (auto* view : other->Object().GetComponents<MMO::Client::Vantor::Items::ItemView>())
        if (auto* hideable = dynamic_cast<IRadarHideable*>(view)) hideable->HideFromRadar(hide);
}

void EnamyRadarHideZone::Register(Oradun::Engine::ComponentRegistry& types) {
    types.Register<EnamyRadarHideZone>("EnamyRadarHideZone");
}

}  // namespace Battle::Scenery
