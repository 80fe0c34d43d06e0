#pragma once
// The inventory of an avatar in battle: the client inventory whose slots
// keep a handle to the weapon controller that the asset loader builds on the
// matching mount of the robot view. The game singleton's inventory factory
// makes one per avatar; the avatar's view reaches it as IBattleInventory.
#include <cstdint>
#include <memory>

#include "app/assets/AsyncResourceLoader.h"
#include "battle/views/ItemView.h"
#include "client/game/ItemsInventory.h"
#include "engine/core/Event.h"
#include "engine/scene/ObjectHandle.h"

namespace LevelObjects {

class GsInventory;
class WeaponSlot;

class GsInventorySlot : public MMO::Client::Vantor::Items::InventorySlot {
public:
    using ControllerHandle = ResourceManagment::ResourceImpl::ResourceWeaponController;

    GsInventorySlot(MMO::DbProxy::StaticData::EWeaponSlotType slotType, GsInventory* owner);
    ~GsInventorySlot() override;

    std::shared_ptr<ControllerHandle> m_controller;
    // Raised when the slot's controller has loaded.
    Oradun::Engine::Event<ResourceManagment::IWeaponController*> onSuccessLoadController;

    // The loaded controller; null while the handle is missing or loading.
    ResourceManagment::IWeaponController* Controller() const;
    // The avatar's item view; null while it has none.
    ItemView* OwnerItemView() const;
    void InstantiateController();
    void ClearController();
    void OnDestroy() { ClearController(); }
    void OnChangeItemView() { InstantiateController(); }
    void OnSuccessLoadController(
        ResourceManagment::ResourceImpl::ResourceHandle<ResourceManagment::IWeaponController>&);
    void SetValue(std::shared_ptr<MMO::Common::Inventory::ItemEquipmentSlotInfo> value) override;

private:
    GsInventory* m_inventory;
};

class GsInventory : public MMO::Client::Vantor::Items::Inventory, public IBattleInventory {
public:
    explicit GsInventory(MMO::Client::Vantor::AvatarItem& owner) : Inventory(owner) {}

    // The slot with that id when it is a battle slot; null otherwise.
    std::shared_ptr<GsInventorySlot> GetGsSlot(int32_t id) const;
    // The avatar's item view, as the last OnChangeItemView gave it; null
    // when none or gone.
    ItemView* OwnerItemView() const;

    // IBattleInventory: every slot in slot-id order.
    void OnChangeItemView(ItemView& view) override;
    void OnChangeItemView();
    // An unload that throws is logged and the others still go.
    void OnDestroy() override;
    ResourceManagment::IWeaponController* ControllerOf(int32_t slotId) const override;

protected:
    using MMO::Client::Vantor::Items::Inventory::CreateSlot;
    std::shared_ptr<MMO::Common::Inventory::InventorySlot> CreateSlot(
        const MMO::DbProxy::StaticData::Data& db, int32_t id) override;

private:
    Oradun::Engine::ObjectHandle m_view;
};

}  // namespace LevelObjects
