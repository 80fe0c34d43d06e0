/*
 * Loads and unloads weapon controllers so that they match an avatar's inventory slots on its robot
 * visual. A changed slot value touches that slot alone, while a new visual reloads every
 * GsInventorySlot. Slots find the robot through the inventory, the owner's view and that view's
 * TankView, so a weapon set before the visual is loaded gets its controller only when
 * OnChangeItemView arrives.
 */
#include "battle/weapons/GsInventory.h"

#include <exception>
#include <string>

#include "app/game/Game.h"
#include "battle/views/TankView.h"
#include "client/game/AvatarItem.h"
#include "client/game/NetGame.h"
#include "engine/core/EngineContext.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

using namespace ResourceManagment;

namespace LevelObjects {

namespace {

Oradun::Engine::EngineContext& ContextOf(const GsInventory& inventory) {
    return inventory.Owner().Game().Engine();
}

}  // namespace

GsInventorySlot::GsInventorySlot(MMO::DbProxy::StaticData::EWeaponSlotType slotType, GsInventory* owner)
    : InventorySlot(slotType, owner), m_inventory(owner) {}

GsInventorySlot::~GsInventorySlot() = default;

// An invalid handle counts as no controller, which makes SetValue start a new load instead of
// refreshing.
IWeaponController* GsInventorySlot::Controller() const {
    return m_controller && m_controller->IsValid ? m_controller->WeaponController() : nullptr;
}

ItemView* GsInventorySlot::OwnerItemView() const {
    return m_inventory->OwnerItemView();
}

void GsInventorySlot::ClearController() {
    if (!m_controller) return;
    m_controller->Unload();
    m_controller.reset();
}

void GsInventorySlot::InstantiateController() {
    // Unloading comes before the checks, so a slot without weapon, visual or mount ends up empty
    // instead of keeping its old controller.
    ClearController();
    ItemView* owner = OwnerItemView();
    TankView* robot = owner ? owner->View() : nullptr;
    // This is no error: OnChangeItemView calls again once a visual is there.
    if (!robot || !Weapon()) return;
    IWeaponSlot* mount = robot->GetWeaponSlot(Id());
    if (!mount) {
        ContextOf(*m_inventory).Log().LogError("Cant find slot by ID:" + std::to_string(Id()));
        return;
    }
    m_controller =
        ContextOf(*m_inventory)
            .Module<AsyncResourceLoader>()
            .InstanceWeaponController(
                [this](ResourceImpl::ResourceHandle<IWeaponController>& h) { OnSuccessLoadController(h); },
                Weapon(), *mount, owner, Id());
}

void GsInventorySlot::OnSuccessLoadController(ResourceImpl::ResourceHandle<IWeaponController>& handle) {
    onSuccessLoadController.Invoke(handle.Get());
}

// With a controller loaded for weapon Id 5, setting a weapon of Id 5 refreshes it in place, Id 6
// replaces it, and no weapon unloads it.
void GsInventorySlot::SetValue(std::shared_ptr<MMO::Common::Inventory::ItemEquipmentSlotInfo> value) {
    InventorySlot::SetValue(std::move(value));
    IWeaponController* loaded = Controller();
    if (Weapon() && !loaded) {
        InstantiateController();
        return;
    }
    if (!Weapon()) {
        ClearController();
        return;
    }
    // Past the two returns above, both loaded and Weapon() are set.
    const auto& bound = loaded->BaseWeapon();
    if (!bound || bound->Id() != Weapon()->Id()) {
        InstantiateController();
        return;
    }
    ItemView* owner = OwnerItemView();
    TankView* robot = owner ? owner->View() : nullptr;
    // The mount is null when the robot or its slot is missing, so RefrashInstance can receive null
    // there.
    loaded->RefrashInstance(Weapon(), robot ? robot->GetWeaponSlot(Id()) : nullptr, owner);
}

std::shared_ptr<GsInventorySlot> GsInventory::GetGsSlot(int32_t id) const {
    return std::dynamic_pointer_cast<GsInventorySlot>(GetSlot(id));
}

ItemView* GsInventory::OwnerItemView() const {
    Oradun::Engine::EngineContext& ctx = ContextOf(*this);
    auto* scene = ctx.FindModule<Oradun::Engine::Scene>();
    if (!scene) return nullptr;
    // The avatar's object as the game singleton linked it, else the view
    // that last handed itself in.
    if (const Core::Game* game = ctx.FindModule<Core::Game>())
        if (const Core::ItemUserData* link = game->UserDataOf(Owner()))
            if (Oradun::Engine::SceneObject* obj = scene->Find(link->m_vantorObject))
                if (auto* view = obj->GetComponent<ItemView>()) return view;
    // The view is kept as a handle, so once its object is gone the lookup gives null and not a
    // dangling pointer.
    Oradun::Engine::SceneObject* obj = m_view.Empty() ? nullptr : scene->Find(m_view);
    return obj ? obj->GetComponent<ItemView>() : nullptr;
}

void GsInventory::OnChangeItemView(ItemView& view) {
    // Stored before the reload because the slots ask OwnerItemView, which falls back to this
    // handle when the game has no link.
    m_view = view.Object().Handle();
    OnChangeItemView();
}

void GsInventory::OnChangeItemView() {
    for (const auto& [id, slot] : Slots())
        if (auto* own = dynamic_cast<GsInventorySlot*>(slot.get())) own->InstantiateController();
}

void GsInventory::OnDestroy() {
    for (const auto& [id, slot] : Slots()) {
        auto* own = dynamic_cast<GsInventorySlot*>(slot.get());
        if (!own) continue;
        // One failing unload must not stop the others. ClearController did not reach its reset
        // when Unload threw, so the handle is dropped in the catch.
        try {
            own->ClearController();
        } catch (const std::exception& e) {
            own->m_controller.reset();
            ContextOf(*this).Log().LogError(e.what());
        }
    }
}

IWeaponController* GsInventory::ControllerOf(int32_t slotId) const {
    const auto slot = GetGsSlot(slotId);
    return slot ? slot->Controller() : nullptr;
}

// Making this kind of slot is what lets the casts above succeed; slots of another kind are skipped
// there.
std::shared_ptr<MMO::Common::Inventory::InventorySlot> GsInventory::CreateSlot(
    const MMO::DbProxy::StaticData::Data& db, int32_t id) {
    return std::make_shared<GsInventorySlot>(GetTypeBySlotId(db, id), this);
}

}  // namespace LevelObjects
