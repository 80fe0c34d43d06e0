#pragma once
// The view of a weapon lying in the level for pick-up. While the local
// player's robot stands in its trigger, the pickup is in the player's list
// of active pickups.
#include <memory>
#include <string>
#include <vector>

#include "battle/views/ItemView.h"
#include "database/ContentRows.h"

namespace LevelObjects {

class Weapon;

// The local player's list of the pickups it stands in (the local player's
// view carries it).
class PickUpHolder {
public:
    virtual ~PickUpHolder() = default;
    std::vector<Weapon*> ActivePickUpBonuses;
    void AddPickUp(Weapon& pickup);
    void RemovePickUp(Weapon& pickup);
};

class Weapon : public ItemView {
public:
    // "Weapon": m_pivot and m_effect name children.
    static void Register(Oradun::Engine::ComponentRegistry& types);

    std::string m_pivotName, m_effectName;
    Oradun::Engine::Transform* m_pivot = nullptr;
    // The pickup's glow.
    Oradun::Engine::Transform* m_effect = nullptr;

    // The weapon row of the bound item; null when none.
    std::shared_ptr<const MMO::DbProxy::StaticData::weapon> Record() const;

    void OnDetachItem() override;
    void OnEnd() override;

protected:
    void Awake() override;
    void OnTriggerEnter(Oradun::Physics::Collider* other) override;
    void OnTriggerExit(Oradun::Physics::Collider* other) override;

private:
    void LeaveLocalPlayer();
};

}  // namespace LevelObjects
