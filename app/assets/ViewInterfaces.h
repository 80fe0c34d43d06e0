#pragma once
// What the asset loader's post-load steps need of the battle views: the
// robot visual with its weapon slots, the weapon view, the robot view that
// carries weapon controllers, and the weapon controller. The battle layer's
// view components implement these; the loader reaches them on a loaded
// object with GetComponent<ITankView>() and the like, so each implementation
// must be a Component.
#include <memory>

namespace Oradun::Engine {
class Component;
class SceneObject;
}  // namespace Oradun::Engine

namespace MMO::Client::Vantor::Weapon {
class BaseWeapon;
}

namespace ResourceManagment {

namespace ResourceImpl {
class ResourceWeaponView;
}

class IWeaponSlot {
public:
    virtual ~IWeaponSlot() = default;
    virtual int SlotId() const = 0;
    // Shown slots carry a weapon view; hidden ones none.
    virtual bool IsVisual() const = 0;
    virtual bool IsRight() const = 0;
    // Loads the weapon's view into this slot, replacing (unloading) the one
    // loading or shown before.
    virtual std::shared_ptr<ResourceImpl::ResourceWeaponView> Attach(int weaponId) = 0;
};

class ITankView {
public:
    virtual ~ITankView() = default;
    virtual void SetVehicleId(int vehicleId) = 0;
    // The slot with that id among the robot's objects; null when none.
    virtual IWeaponSlot* GetWeaponSlot(int slotId) const = 0;
};

class IWeaponView {
public:
    virtual ~IWeaponView() = default;
    virtual void Init(bool isRight) = 0;
};

// The robot view that carries weapon controllers.
class IItemView {
public:
    virtual ~IItemView() = default;
};

// The battle side of one equipped weapon.
class IWeaponController {
public:
    virtual ~IWeaponController() = default;
    // Binds the controller; slot and owner (either may be null) are its
    // ancestors, so they outlive it.
    virtual void Init(std::shared_ptr<MMO::Client::Vantor::Weapon::BaseWeapon> baseWeapon, IWeaponSlot* slot,
                      IItemView* owner, int slotId) = 0;
    virtual void PlayPickupEffect() = 0;
    // Rebinds a loaded controller to a new model of the same weapon; slot and
    // owner are those of Init.
    virtual void RefrashInstance(std::shared_ptr<MMO::Client::Vantor::Weapon::BaseWeapon> baseWeapon,
                                 IWeaponSlot* slot, IItemView* owner) = 0;
    // The bound weapon model; null before Init.
    virtual const std::shared_ptr<MMO::Client::Vantor::Weapon::BaseWeapon>& BaseWeapon() const = 0;
};

// The scene object of a view: views are components. Throws std::bad_cast
// for an implementation that is not one.
Oradun::Engine::SceneObject& ViewObject(const IWeaponSlot& view);
Oradun::Engine::SceneObject& ViewObject(const ITankView& view);
Oradun::Engine::SceneObject& ViewObject(const IWeaponView& view);
Oradun::Engine::SceneObject& ViewObject(const IItemView& view);
Oradun::Engine::SceneObject& ViewObject(const IWeaponController& view);

}  // namespace ResourceManagment
