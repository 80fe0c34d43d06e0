#include "battle/weapons/GsInventory.h"

namespace LevelObjects {

GsInventorySlot::GsInventorySlot(MMO::DbProxy::StaticData::EWeaponSlotType slotType, GsInventory* owner)
    : InventorySlot(slotType, owner), m_inventory(owner) {}
GsInventorySlot::~GsInventorySlot() = default;

ResourceManagment::IWeaponController* GsInventorySlot::Controller() const {
    return nullptr;
}
ItemView* GsInventorySlot::OwnerItemView() const {
    return m_inventory->OwnerItemView();
}
void GsInventorySlot::InstantiateController() {}
void GsInventorySlot::ClearController() {}
void GsInventorySlot::OnSuccessLoadController(
    ResourceManagment::ResourceImpl::ResourceHandle<ResourceManagment::IWeaponController>& handle) {
    (void)handle;
}
void GsInventorySlot::SetValue(std::shared_ptr<MMO::Common::Inventory::ItemEquipmentSlotInfo> value) {
    InventorySlot::SetValue(std::move(value));
}

std::shared_ptr<GsInventorySlot> GsInventory::GetGsSlot(int32_t id) const {
    return std::dynamic_pointer_cast<GsInventorySlot>(GetSlot(id));
}
ItemView* GsInventory::OwnerItemView() const {
    return nullptr;
}
void GsInventory::OnChangeItemView(ItemView& view) {
    (void)view;
}
void GsInventory::OnChangeItemView() {}
void GsInventory::OnDestroy() {}
ResourceManagment::IWeaponController* GsInventory::ControllerOf(int32_t slotId) const {
    (void)slotId;
    return nullptr;
}
std::shared_ptr<MMO::Common::Inventory::InventorySlot> GsInventory::CreateSlot(
    const MMO::DbProxy::StaticData::Data& db, int32_t id) {
    return std::make_shared<GsInventorySlot>(GetTypeBySlotId(db, id), this);
}

}  // namespace LevelObjects
