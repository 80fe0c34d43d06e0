#pragma once
// The least of the battle views that the asset loader's post-load steps
// need: the robot visual with its weapon slots, the robot view, the weapon
// controller and the weapon view. The battle views replace these with the
// full components.
#include <memory>
#include <vector>

#include "engine/scene/Component.h"

namespace Oradun::Engine {
class ComponentRegistry;
}

namespace MMO::Client::Vantor::Weapon {
class BaseWeapon;
}

namespace ResourceManagment::ResourceImpl {
class ResourceWeaponView;
}

namespace Battle {

class WeaponSlot : public Oradun::Engine::Component {
public:
    WeaponSlot() : Component(0, Oradun::Engine::kPassNone) {}
    int m_slotId = 0;
    // Shown slots carry a weapon view; hidden ones none.
    bool m_visual = true;
    bool m_isRight = false;

    // Loads the weapon's view into this slot, replacing (unloading) the
    // one loading or shown before.
    std::shared_ptr<ResourceManagment::ResourceImpl::ResourceWeaponView> Attach(int weaponId);
    const std::shared_ptr<ResourceManagment::ResourceImpl::ResourceWeaponView>& Attached() const {
        return m_view;
    }
    void OnDestroy() override;

private:
    std::shared_ptr<ResourceManagment::ResourceImpl::ResourceWeaponView> m_view;
};

class TankView : public Oradun::Engine::Component {
public:
    TankView() : Component(0, Oradun::Engine::kPassNone) {}
    int VehicleId = -1;
    // The slot with that id among the robot's objects; null when none.
    WeaponSlot* GetWeaponSlot(int slotId) const;
};

class WeaponView : public Oradun::Engine::Component {
public:
    WeaponView() : Component(0, Oradun::Engine::kPassNone) {}
    bool m_isRight = false;
    bool m_initialised = false;
    void Init(bool isRight) {
        m_isRight = isRight;
        m_initialised = true;
    }
};

// The robot view that carries weapon controllers.
class ItemView : public Oradun::Engine::Component {
public:
    ItemView() : Component(0, Oradun::Engine::kPassNone) {}
};

// The battle side of one equipped weapon: what binding it to its weapon,
// slot and robot view sets.
class WeaponController : public Oradun::Engine::Component {
public:
    WeaponController() : Component(0, Oradun::Engine::kPassNone) {}

    // Binds the controller; slot and owner are its ancestors, so they outlive it.
    void Init(std::shared_ptr<MMO::Client::Vantor::Weapon::BaseWeapon> baseWeapon, WeaponSlot* slot,
              ItemView* owner, int slotId);
    // No equip sound is set on the stand-in, so nothing plays.
    void PlayPickupEffect() {}

    std::shared_ptr<MMO::Client::Vantor::Weapon::BaseWeapon> m_baseWeapon;
    // [Units: m] bullet speed times bullet life time.
    float m_traceDist = 0.0f;
    int InstanceId = -1;
    WeaponSlot* Slot = nullptr;
    int SlotId = 0;
    bool IsEnable = false;
    ItemView* Owner = nullptr;
};

// Hands out the weapon controllers' instance ids of one client.
struct WeaponControllerIds {
    int s_oldGenInstanceId = 0;
};

// "TankView", "WeaponSlot" (m_slotId, m_visual, m_isRight), "WeaponView",
// "ItemView", "WeaponController".
void RegisterLoadedViews(Oradun::Engine::ComponentRegistry& types);

}  // namespace Battle
