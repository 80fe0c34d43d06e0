/*
 * Tracks which weapon pickups a robot stands in. Trigger events add the pickup to, or remove it
 * from, the PickUpHolder on the colliding object. Detaching the item or ending the view also takes
 * it off the local player's list, since a trigger exit need not come first. That list holds raw
 * pointers, so a pickup has to leave it before it is destroyed.
 */
#include "battle/views/Weapon.h"

#include <algorithm>

#include "app/game/Game.h"
#include "app/game/GameRules.h"
#include "client/game/Weapon.h"
#include "engine/core/EngineContext.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

using namespace Oradun::Engine;

namespace LevelObjects {

// A pickup is listed once however often it is entered, so two enters and one exit leave it off the
// list.
void PickUpHolder::AddPickUp(Weapon& pickup) {
    if (std::find(ActivePickUpBonuses.begin(), ActivePickUpBonuses.end(), &pickup) ==
        ActivePickUpBonuses.end())
        ActivePickUpBonuses.push_back(&pickup);
}

void PickUpHolder::RemovePickUp(Weapon& pickup) {
    std::erase(ActivePickUpBonuses, &pickup);
}

void Weapon::Register(ComponentRegistry& types) {
    types.Register<Weapon>(
        "Weapon", {Field("m_pivot", &Weapon::m_pivotName), Field("m_effect", &Weapon::m_effectName)});
}

void Weapon::Awake() {
    m_pivot = m_pivotName.empty() ? nullptr : GetTransform().Find(m_pivotName);
    m_effect = m_effectName.empty() ? nullptr : GetTransform().Find(m_effectName);
}

// An unbound view needs no check of its own, as dynamic_cast turns null into null.
std::shared_ptr<const MMO::DbProxy::StaticData::weapon> Weapon::Record() const {
    const auto* item = dynamic_cast<const MMO::Client::Vantor::Items::Weapon*>(m_item.get());
    return item ? item->DbRecord() : nullptr;
}

namespace {

PickUpHolder* Holder(Oradun::Physics::Collider* collider) {
    return collider ? collider->Object().GetComponent<PickUpHolder>() : nullptr;
}

}  // namespace

void Weapon::OnTriggerEnter(Oradun::Physics::Collider* other) {
    if (PickUpHolder* holder = Holder(other)) holder->AddPickUp(*this);
}

void Weapon::OnTriggerExit(Oradun::Physics::Collider* other) {
    if (PickUpHolder* holder = Holder(other)) holder->RemovePickUp(*this);
}

void Weapon::LeaveLocalPlayer() {
    // Never makes a game singleton (the context may be closing).
    auto* game = GetScene().Context().FindModule<::Core::Game>();
    GameRules* rules = game ? game->Rules : nullptr;
    if (!rules) return;
    if (auto* holder = dynamic_cast<PickUpHolder*>(rules->LocalPlayer())) holder->RemovePickUp(*this);
}

void Weapon::OnDetachItem() {
    if (m_effect) m_effect->Object().SetActive(false);
    LeaveLocalPlayer();
}

// ItemView::OnDestroy calls this before it unbinds the item, so it also covers a view with no item
// bound. If OnDetachItem follows, its second removal finds nothing to erase.
void Weapon::OnEnd() {
    LeaveLocalPlayer();
}

}  // namespace LevelObjects
