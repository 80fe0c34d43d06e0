#pragma once
// The view component of a replicated battle item: avatars (the local and
// remote robot views build on it), ground weapons and projectiles. The game
// singleton binds it with AttachTo and releases its object after
// DestroyDelay. An avatar's view loads its robot visual (TankView) through
// the asset loader and shows the item's interactors under the visual's
// effect bone.
#include <cstdint>
#include <memory>
#include <vector>

#include "app/assets/AsyncResourceLoader.h"
#include "app/assets/ViewInterfaces.h"
#include "battle/views/AnimController.h"
#include "client/game/ItemView.h"
#include "engine/core/Event.h"
#include "engine/core/Vector3.h"
#include "engine/physics/PhysicsComponents.h"

namespace MMO::Client::Vantor {
class AvatarItem;
namespace Inventory {
class VehicleStorage;
}
}  // namespace MMO::Client::Vantor

namespace Oradun::Engine {
class ComponentRegistry;
}

namespace LevelObjects {

class TankView;
class ItemView;

// What an interactor needs of a robot's movement; the movement controller
// implements it.
class IMovementController {
public:
    virtual ~IMovementController() = default;
    virtual bool FlyMode() const = 0;
    virtual void SetFlyMode(bool fly) = 0;
    // Below 0: no fly force.
    virtual float FlyPower() const = 0;
    virtual void SetFlyPower(float power) = 0;
};

// What an avatar's view needs of its battle inventory (made by the game
// singleton's inventory factory next to the client's inventory kind).
class IBattleInventory {
public:
    virtual ~IBattleInventory() = default;
    // The robot visual of view was (re)loaded: reload the controllers into it.
    virtual void OnChangeItemView(ItemView& view) = 0;
    // The view's object goes: unload the controllers.
    virtual void OnDestroy() = 0;
    // The loaded controller of that slot; null when none.
    virtual ResourceManagment::IWeaponController* ControllerOf(int32_t slotId) const = 0;
};

class ItemView : public MMO::Client::Vantor::Items::ItemView,
                 public ResourceManagment::IItemView,
                 public Oradun::Physics::IPhysicsEvents {
public:
    using Item = MMO::Client::Vantor::Item;

    ItemView();
    ~ItemView() override;

    // "ItemView": the plain view (projectiles until theirs exists).
    static void Register(Oradun::Engine::ComponentRegistry& types);

    Oradun::Engine::Event<> onAttachItem;
    Oradun::Engine::Event<> onDetachItem;
    std::shared_ptr<ResourceManagment::ResourceImpl::ResourceTankView> m_view;
    Scripts::Core::AnimController m_animController;
    float DamageMult = 1.0f;
    float MoveSpeed = 0.0f;

    // In slot order after the client core's.
    float DestroyDelay() const override { return 0.0f; }
    virtual Scripts::Core::AnimController& AnimController() { return m_animController; }
    virtual IMovementController* MovementCtrl() { return nullptr; }
    // One entry per inventory slot in slot-id order: its loaded controller or null.
    virtual std::vector<ResourceManagment::IWeaponController*> WeaponControllers() const;
    // The avatar's inventory as the battle inventory; null otherwise.
    virtual IBattleInventory* Inventory() const;
    virtual void ChangeView();
    virtual void OnViewChanged(TankView& view) { (void)view; }
    virtual void HideFromRadar(bool bHide) { (void)bHide; }
    virtual Oradun::Engine::Vector3 GetCenter() const;
    virtual void OnCastBullet(Item& bullet) { (void)bullet; }
    virtual void OnAddInteractor(Item& item, int32_t interactorId, int32_t iInstanceId);
    virtual void OnRemoveInteractor(Item& item, int32_t iInstanceId) { (void)item, (void)iInstanceId; }
    virtual void OnAttachItem() {}
    virtual void OnDetachItem() {}
    virtual void OnCollision(const Oradun::Physics::Collision& col) { (void)col; }
    virtual void OnStart() {}
    virtual void OnEnd() {}

    // Unbinds the item bound before (its interactor events no longer reach
    // this view), then binds item; none only unbinds.
    void AttachTo(std::shared_ptr<Item> item) final;
    // The loaded visual; null while the handle is missing, invalid or loading.
    TankView* View() const;
    // The bound avatar's vehicle storage; null otherwise.
    std::shared_ptr<MMO::Client::Vantor::Inventory::VehicleStorage> Storage() const;
    // Unloads and drops the visual's handle.
    void ClearView();

protected:
    void Start() override;
    void OnDestroy() override;
    void OnCollisionEnter(const Oradun::Physics::Collision& col) override { OnCollision(col); }

private:
    void OnInstanceVehicleSuccess(
        ResourceManagment::ResourceImpl::ResourceHandle<ResourceManagment::ITankView>&);
    MMO::Client::Vantor::AvatarItem* Avatar() const;

    Oradun::Engine::Subscription m_addInteractorSub;
    Oradun::Engine::Subscription m_removeInteractorSub;
};

}  // namespace LevelObjects
