/*
 * Supplies small components that content templates can name, so that loaded objects answer through
 * the loader's interfaces and tests can read what was done to them. RegisterLoadedViews has to run
 * before a template that uses these types is instantiated. A tank view then finds its slots in its
 * own object tree, and a slot gets its weapon view from the loader of its scene's context and
 * unloads it again. Controllers take their instance ids from a counter in the same context and
 * keep what they were given in public fields.
 */
#pragma once
// The least of the battle views that the asset loader's tests need, on the
// loader's view interfaces: the robot visual with its weapon slots, the
// robot view, the weapon controller and the weapon view. The content
// folder's stand-in robots name them ("TankView", "WeaponSlot").
#include <memory>
#include <string>

#include "app/assets/AsyncResourceLoader.h"
#include "app/assets/ViewInterfaces.h"
#include "client/game/BaseWeapon.h"
#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

namespace RcTest {

class WeaponSlot : public Oradun::Engine::Component, public ResourceManagment::IWeaponSlot {
public:
    WeaponSlot() : Component(0, Oradun::Engine::kPassNone) {}
    // A template that leaves the field out gets slot 0.
    int m_slotId = 0;
    bool m_visual = true;
    bool m_isRight = false;

    int SlotId() const override { return m_slotId; }
    bool IsVisual() const override { return m_visual; }
    bool IsRight() const override { return m_isRight; }
    // Holds one view at a time: the earlier one is unloaded before the new one is requested. The
    // slot passes itself to the loader and keeps a reference, so a caller that still holds the
    // earlier pointer has an unloaded view.
    std::shared_ptr<ResourceManagment::ResourceImpl::ResourceWeaponView> Attach(int weaponId) override {
        if (m_view) m_view->Unload();
        m_view =
            Object().GetScene().Context().Module<ResourceManagment::AsyncResourceLoader>().InstanceWeaponView(
                nullptr, weaponId, *this);
        return m_view;
    }
    // Null until the first Attach.
    const std::shared_ptr<ResourceManagment::ResourceImpl::ResourceWeaponView>& Attached() const {
        return m_view;
    }
    // The view goes with its slot, so destroying a robot also unloads its weapons.
    void OnDestroy() override {
        if (m_view) m_view->Unload();
    }

private:
    std::shared_ptr<ResourceManagment::ResourceImpl::ResourceWeaponView> m_view;
};

class TankView : public Oradun::Engine::Component, public ResourceManagment::ITankView {
public:
    TankView() : Component(0, Oradun::Engine::kPassNone) {}
    // Stays -1 until SetVehicleId is called. It is not a registered field, so a template cannot
    // set it.
    int VehicleId = -1;
    void SetVehicleId(int vehicleId) override { VehicleId = vehicleId; }
    // Returns the concrete slot type instead of the interface, so tests reach the slot's fields
    // without a cast.
    WeaponSlot* GetWeaponSlot(int slotId) const override { return FindSlot(Object(), slotId); }

private:
    // Searches depth first: the object's own slots, then each child's whole subtree in order. If
    // two slots share an id, the first one met wins, so a slot on the root hides one with the same
    // id on a child. Returns null when no slot matches.
    static WeaponSlot* FindSlot(Oradun::Engine::SceneObject& obj, int slotId) {
        for (WeaponSlot* s : obj.GetComponents<WeaponSlot>())
            if (s->m_slotId == slotId) return s;
        for (Oradun::Engine::Transform* child : obj.GetTransform().Children())
            if (WeaponSlot* s = FindSlot(child->Object(), slotId)) return s;
        return nullptr;
    }
};

class WeaponView : public Oradun::Engine::Component, public ResourceManagment::IWeaponView {
public:
    WeaponView() : Component(0, Oradun::Engine::kPassNone) {}
    bool m_isRight = false;
    // Tells Init(false) apart from no Init at all, since m_isRight is false in both cases.
    bool m_initialised = false;
    // The muzzle's child name, as the generated views give it.
    std::string m_bulletSpawnPoint;
    void Init(bool isRight) override {
        m_isRight = isRight;
        m_initialised = true;
    }
};

class ItemView : public Oradun::Engine::Component, public ResourceManagment::IItemView {
public:
    ItemView() : Component(0, Oradun::Engine::kPassNone) {}
};

// Hands out the weapon controllers' instance ids of one client.
struct WeaponControllerIds {
    // One counter per engine context, so ids start at 0 in each client and do not depend on tests
    // that ran before.
    int s_oldGenInstanceId = 0;
};

class WeaponController : public Oradun::Engine::Component, public ResourceManagment::IWeaponController {
public:
    WeaponController() : Component(0, Oradun::Engine::kPassNone) {}

    // Stores the arguments, takes the next instance id and works out the trace distance. The
    // weapon may be null; the distance is then 0.
    void Init(std::shared_ptr<MMO::Client::Vantor::Weapon::BaseWeapon> baseWeapon,
              ResourceManagment::IWeaponSlot* slot, ResourceManagment::IItemView* owner,
              int slotId) override {
        SlotId = slotId;
        Owner = owner;
        InstanceId = Object().GetScene().Context().Module<WeaponControllerIds>().s_oldGenInstanceId++;
        IsEnable = true;
        m_baseWeapon = std::move(baseWeapon);
        Slot = slot;
        m_traceDist = 0.0f;
        // The parameter has been moved from, so only the member may be read here. The distance
        // needs both values present and not null: a speed of 50 and a life time of 2 give 100 m,
        // and if either is missing it stays 0.
        if (m_baseWeapon && m_baseWeapon->RecordBullet()) {
            const auto& bullet = *m_baseWeapon->RecordBullet();
            if (bullet.speed && !bullet.speed->IsNull() && bullet.life_time && !bullet.life_time->IsNull())
                m_traceDist = bullet.speed->Value() * bullet.life_time->Value();
        }
    }
    void PlayPickupEffect() override { ++pickupEffects; }
    // Takes a new instance id and the new weapon. The slot and owner arguments are ignored, so
    // Slot, Owner, SlotId and m_traceDist keep the values from Init.
    void RefrashInstance(std::shared_ptr<MMO::Client::Vantor::Weapon::BaseWeapon> baseWeapon,
                         ResourceManagment::IWeaponSlot*, ResourceManagment::IItemView*) override {
        InstanceId = Object().GetScene().Context().Module<WeaponControllerIds>().s_oldGenInstanceId++;
        m_baseWeapon = std::move(baseWeapon);
        ++refrashes;
    }
    const std::shared_ptr<MMO::Client::Vantor::Weapon::BaseWeapon>& BaseWeapon() const override {
        return m_baseWeapon;
    }

    std::shared_ptr<MMO::Client::Vantor::Weapon::BaseWeapon> m_baseWeapon;
    // [Units: m] bullet speed times bullet life time.
    float m_traceDist = 0.0f;
    // Stays -1 until Init, as the ids handed out start at 0.
    int InstanceId = -1;
    ResourceManagment::IWeaponSlot* Slot = nullptr;
    int SlotId = 0;
    bool IsEnable = false;
    ResourceManagment::IItemView* Owner = nullptr;
    int pickupEffects = 0;
    int refrashes = 0;
};

// The stand-in behind a loaded view's interface; null for another kind.
template <class T, class I>
T* As(I* view) {
    return dynamic_cast<T*>(view);
}

// "TankView", "WeaponSlot" (m_slotId, m_visual, m_isRight), "WeaponView" (m_bulletSpawnPoint),
// "ItemView" and, unless the product's controllers are registered instead,
// "WeaponController".
inline void RegisterLoadedViews(Oradun::Engine::ComponentRegistry& types, bool standInController = true) {
    using Oradun::Engine::Field;
    types.Register<TankView>("TankView");
    types.Register<WeaponSlot>(
        "WeaponSlot", {Field("m_slotId", &WeaponSlot::m_slotId), Field("m_visual", &WeaponSlot::m_visual),
                       Field("m_isRight", &WeaponSlot::m_isRight)});
    types.Register<WeaponView>("WeaponView", {Field("m_bulletSpawnPoint", &WeaponView::m_bulletSpawnPoint)});
    types.Register<ItemView>("ItemView");
    if (standInController) types.Register<WeaponController>("WeaponController");
}

}  // namespace RcTest
