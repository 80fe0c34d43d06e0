/*
 * Binds a view component to a replicated item and, for an avatar, loads its robot visual. AttachTo
 * swaps the item together with its interactor subscriptions. ChangeView turns the avatar's vehicle
 * storage into a loadout and asks the loader for the visual, whose callback then informs the
 * battle inventory and the OnViewChanged hook. Storage, inventory and controllers are all reached
 * through the bound item, so they come back null or empty while no avatar is bound.
 */
#include "battle/views/ItemView.h"

#include "app/assets/Factory.h"
#include "battle/views/InteractorViews.h"
#include "battle/views/TankView.h"
#include "client/game/AvatarItem.h"
#include "client/game/Item.h"
#include "client/game/ItemsInventory.h"
#include "engine/core/EngineContext.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

using namespace Oradun::Engine;
using MMO::Client::Vantor::AvatarItem;
using ResourceManagment::AsyncResourceLoader;
using ResourceManagment::ITankView;
using ResourceManagment::VehicleLoadout;

namespace LevelObjects {

ItemView::ItemView() : MMO::Client::Vantor::Items::ItemView(0, kPassNone) {
    m_animController.Init(this);
}

ItemView::~ItemView() = default;

void ItemView::Register(ComponentRegistry& types) {
    types.Register<ItemView>("ItemView");
}

AvatarItem* ItemView::Avatar() const {
    return dynamic_cast<AvatarItem*>(m_item.get());
}

// The subscriptions go first and m_item is still the old item while the detach hooks run, so the
// hooks can read it. Passing the item that is already bound runs a full detach and attach again.
void ItemView::AttachTo(std::shared_ptr<Item> item) {
    if (m_item) {
        m_addInteractorSub.Reset();
        m_removeInteractorSub.Reset();
        OnDetachItem();
        onDetachItem.Invoke();
    }
    if (!item) {
        m_item.reset();
        return;
    }
    m_item = std::move(item);
    OnAttachItem();
    onAttachItem.Invoke();
    // A hook above may have unbound the item again.
    if (!m_item) return;
    m_addInteractorSub =
        m_item->AddInteractor.AddListener([this](Item& it, int32_t interactorId, int32_t instanceId) {
            OnAddInteractor(it, interactorId, instanceId);
        });
    m_removeInteractorSub = m_item->RemoveInteractor.AddListener(
        [this](Item& it, int32_t instanceId) { OnRemoveInteractor(it, instanceId); });
}

TankView* ItemView::View() const {
    if (!m_view || !m_view->IsValid) return nullptr;
    return dynamic_cast<TankView*>(m_view->TankView());
}

std::shared_ptr<MMO::Client::Vantor::Inventory::VehicleStorage> ItemView::Storage() const {
    AvatarItem* avatar = Avatar();
    return avatar ? avatar->Storage() : nullptr;
}

IBattleInventory* ItemView::Inventory() const {
    AvatarItem* avatar = Avatar();
    return avatar ? dynamic_cast<IBattleInventory*>(avatar->Inventory().get()) : nullptr;
}

std::vector<ResourceManagment::IWeaponController*> ItemView::WeaponControllers() const {
    std::vector<ResourceManagment::IWeaponController*> out;
    AvatarItem* avatar = Avatar();
    const auto inventory = avatar ? avatar->Inventory() : nullptr;
    if (!inventory) return out;
    IBattleInventory* battle = dynamic_cast<IBattleInventory*>(inventory.get());
    // An inventory of another kind still gives one null per slot, so the list is as long as the
    // slot map.
    for (const auto& [slotId, slot] : inventory->Slots())
        out.push_back(battle ? battle->ControllerOf(slotId) : nullptr);
    return out;
}

void ItemView::ClearView() {
    if (!m_view) return;
    m_view->Unload();
    m_view.reset();
}

void ItemView::ChangeView() {
    // The old visual goes even when the checks below fail, so a failed call leaves the item
    // without one.
    ClearView();
    const auto storage = Storage();
    if (!storage || !storage->Vehicle()) {
        GetScene().Context().Log().LogError("ItemView: no vehicle storage to show");
        return;
    }
    VehicleLoadout loadout;
    loadout.vehicleId = storage->Vehicle()->m_vehicleId;
    if (const auto& inventory = storage->Inventory())
        for (const auto& [slotId, slot] : inventory->Slots()) {
            // Every slot gets an entry: weapon id 7 stays 7, while an empty slot or an id of 0 or
            // below becomes nullopt.
            const auto value = slot ? slot->Value() : nullptr;
            loadout.slots[slotId] =
                value && value->m_weaponId > 0 ? std::optional<int>(value->m_weaponId) : std::nullopt;
        }
    // The handle must be in m_view because View reads it there, and weapon slots find their mounts
    // through View.
    m_view = GetScene().Context().Module<AsyncResourceLoader>().InstanceVehicle(
        [this](ResourceManagment::ResourceImpl::ResourceHandle<ITankView>& h) {
            OnInstanceVehicleSuccess(h);
        },
        loadout, &GetTransform(), false);
}

void ItemView::OnInstanceVehicleSuccess(ResourceManagment::ResourceImpl::ResourceHandle<ITankView>& handle) {
    TankView* visual = dynamic_cast<TankView*>(handle.Get());
    if (!visual) {
        GetScene().Context().Log().LogError("ItemView: the robot visual carries no TankView");
        return;
    }
    // The inventory comes before the hook, so the slots are told of the new visual before
    // OnViewChanged runs.
    if (IBattleInventory* inventory = Inventory()) inventory->OnChangeItemView(*this);
    OnViewChanged(*visual);
}

// Without a loaded visual or an effect bone the object's own position stands in.
Vector3 ItemView::GetCenter() const {
    if (TankView* view = View())
        if (view->m_effectBone) return view->m_effectBone->Position();
    return GetTransform().Position();
}

void ItemView::OnAddInteractor(Item& item, int32_t interactorId, int32_t iInstanceId) {
    TankView* view = View();
    Transform& parent = view && view->m_effectBone ? *view->m_effectBone : GetTransform();
    SceneObject* made =
        GetScene().Context().Module<Battle::Factory>().InstanceInteractor(interactorId, iInstanceId, parent);
    if (!made) return;
    InteractorView* interactor = made->GetComponent<InteractorView>();
    if (!interactor) {
        GetScene().Context().Log().LogError("ItemView: interactor template " + std::to_string(interactorId) +
                                            " carries no interactor view");
        return;
    }
    // Both ids are set before Init, which can therefore read them.
    interactor->InteractorId = interactorId;
    interactor->InstanceId = iInstanceId;
    interactor->Init(m_item);
    interactor->SubscribeRemoval(item);
}

void ItemView::Start() {
    OnStart();
}

void ItemView::OnDestroy() {
    // The order matters: Inventory goes through m_item, so the controllers must be unloaded while
    // the item is still bound. AttachTo(nullptr) comes last and runs the detach hooks if an item
    // is bound.
    if (IBattleInventory* inventory = Inventory()) inventory->OnDestroy();
    OnEnd();
    // A visual still loading would otherwise complete into a view that is gone.
    ClearView();
    AttachTo(nullptr);
}

}  // namespace LevelObjects
