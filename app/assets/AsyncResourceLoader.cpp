/*
 * Loads robots, weapon views and weapon controllers in the background and tells the caller when
 * everything asked for has arrived. Each Instance method makes a resource tree, pushes a processor
 * whose constructor starts the load, and keeps the tree in m_loading. When the instance arrives,
 * the processor's OnLoaded places it in the scene and sets it up; robot processors may bring
 * further weapon loads into the tree at that point. Update runs from the frame hook, calls back
 * for complete trees and lets go of them and of unloaded ones. Processors keep scene objects as
 * handles, because a slot or parent may be gone before the load ends.
 */
#include "app/assets/AsyncResourceLoader.h"

#include "app/assets/Factory.h"
#include "client/game/BaseWeapon.h"
#include "database/StaticDb.h"
#include "engine/animation/AnimatorComponent.h"
#include "engine/scene/Scene.h"
#include "model/serializer/TypeName.h"

using namespace Oradun::Engine;

namespace ResourceManagment {

namespace {

// Parents first, because the local position, rotation and scale set afterwards are relative to the
// new parent. Without unitScale the object keeps the local scale it has after parenting; the
// robots ask for unit scale, weapon views and controllers do not.
void PlaceUnder(SceneObject& obj, Transform* parent, bool unitScale) {
    obj.GetTransform().SetParent(parent, false);
    obj.GetTransform().SetLocalPosition(Vector3());
    obj.GetTransform().SetLocalRotation(Quaternion::Identity());
    if (unitScale) obj.GetTransform().SetLocalScale(Vector3::One());
}

// Turns a handle into a transform at the moment of use; null when the scene no longer finds the
// object. Callers must look it up again in each callback and not store the result.
Transform* Live(Scene& scene, ObjectHandle h) {
    SceneObject* obj = scene.Find(h);
    return obj ? &obj->GetTransform() : nullptr;
}

// Treats a missing column reference and a database null alike, as no value, so a stored 0 stays
// distinct from null.
std::optional<int> Column(const Zoz2Od::VariantRef<int32_t>& v) {
    if (!v || v->IsNull()) return std::nullopt;
    return v->Value();
}

template <class View>
SceneObject& ObjectOfView(const View& view) {
    // The view interfaces are not components themselves, so this crosses over to the Component
    // side of the same object. The reference form of dynamic_cast throws std::bad_cast when the
    // implementing class does not also derive from Component.
    return dynamic_cast<const Component&>(view).Object();
}

}  // namespace

// This and the overloads below give other code the scene object behind a view without naming the
// component class that implements it.
SceneObject& ViewObject(const IWeaponSlot& view) {
    return ObjectOfView(view);
}
SceneObject& ViewObject(const ITankView& view) {
    return ObjectOfView(view);
}
SceneObject& ViewObject(const IWeaponView& view) {
    return ObjectOfView(view);
}
SceneObject& ViewObject(const IItemView& view) {
    return ObjectOfView(view);
}
SceneObject& ViewObject(const IWeaponController& view) {
    return ObjectOfView(view);
}

namespace Loaders {

// Loads the view of one weapon and hangs it on its slot. Used alone for InstanceWeaponView and
// also pushed by the shop robot for each of its weapons.
class WeaponViewPostLoadProcessor : public IResourcePostLoadProcessor {
public:
    WeaponViewPostLoadProcessor(EngineContext& ctx, ResourceTree* owner, int weaponId, IWeaponSlot& slot)
        : m_ctx(ctx), m_weaponId(weaponId), m_slot(ViewObject(slot).Handle()) {
        Owner = owner;
        ctx.Log().Log("WeaponViewPostLoadProcessor: start:" + std::to_string(weaponId));
        auto res = std::make_unique<AsyncResource<IWeaponView>>(ctx);
        // Subscribed before InstantiateAsync, so a completion cannot come before there is a
        // listener. The lambda holds this, so the processor must stay at its address while the
        // resource can still fire; that is why processors are held by unique_ptr and own the
        // resource through Res.
        res->onLoaded.Add([this](IWeaponView* v) { OnLoaded(v); }, "WeaponViewPostLoadProcessor", "OnLoaded");
        // Without a reference for the weapon id no load is started and OnLoaded does not run; the
        // resource is still handed to Res.
        if (auto ref = ctx.Module<Battle::Factory>().GetWeaponViewResourceRef(weaponId)) {
            Asset = *ref;
            res->InstantiateAsync(Asset);
        }
        Res = std::move(res);
    }

private:
    void OnLoaded(IWeaponView* view) {
        m_ctx.Log().Log("WeaponViewPostLoadProcessor: success: " + std::to_string(m_weaponId));
        Loaded = true;
        Scene& scene = m_ctx.Module<Scene>();
        Transform* slot = Live(scene, m_slot);
        PlaceUnder(ViewObject(*view), slot, false);
        // The slot interface is fetched again from the live object, as the reference given to the
        // constructor may have died meanwhile. With the slot gone, the view is initialised as not
        // right.
        IWeaponSlot* ws = slot ? slot->Object().GetComponent<IWeaponSlot>() : nullptr;
        view->Init(ws && ws->IsRight());
    }

    EngineContext& m_ctx;
    int m_weaponId;
    ObjectHandle m_slot;
};

// Loads a robot by vehicle id and, when asked, fills its visual slots with the weapons of the
// loadout. It keeps its own copy of the loadout, so the caller's may change or end during the
// load.
class VehiclePostLoadProcessor : public IResourcePostLoadProcessor {
public:
    VehiclePostLoadProcessor(EngineContext& ctx, ResourceTree* owner, VehicleLoadout storage,
                             Transform* parent, bool autoSlotsLoad)
        : AutoSlotsLoad(autoSlotsLoad), m_ctx(ctx), m_vehicleStorage(std::move(storage)) {
        Owner = owner;
        // Without a parent the handle keeps its default value, and OnLoaded then looks up that
        // default handle.
        if (parent) m_parent = parent->Object().Handle();
        ctx.Log().Log("VehiclePostLoadProcessor: start:" + std::to_string(m_vehicleStorage.vehicleId));
        auto res = std::make_unique<AsyncResource<ITankView>>(ctx);
        res->onLoaded.Add([this](ITankView* v) { OnLoaded(v); }, "VehiclePostLoadProcessor", "OnLoaded");
        if (auto ref = ctx.Module<Battle::Factory>().GetVehicleResourceRef(m_vehicleStorage.vehicleId)) {
            Asset = *ref;
            res->InstantiateAsync(Asset);
        }
        Res = std::move(res);
    }

    // The instance as the resource has it now, or null before Res is set.
    SceneObject* Unpacking() const { return Res ? Res->InstanceObject() : nullptr; }
    bool AutoSlotsLoad;

private:
    // The vehicle id is set on the view before any slot is looked up or any weapon attached. With
    // AutoSlotsLoad off the work ends after placing the robot, and the slots are left to the
    // caller.
    void OnLoaded(ITankView* view) {
        m_ctx.Log().Log("VehiclePostLoadProcessor: success:" + std::to_string(m_vehicleStorage.vehicleId));
        Loaded = true;
        view->SetVehicleId(m_vehicleStorage.vehicleId);
        PlaceUnder(ViewObject(*view), Live(m_ctx.Module<Scene>(), m_parent), true);
        if (!AutoSlotsLoad) return;
        for (const auto& [slotId, weaponId] : m_vehicleStorage.slots) {
            IWeaponSlot* slot = view->GetWeaponSlot(slotId);
            // A slot id the robot model lacks is logged and passed over; the remaining weapons are
            // still mounted.
            if (!slot) {
                m_ctx.Log().LogError("slot not found: " + std::to_string(slotId));
                continue;
            }
            // weaponId is an optional, so this tests for an empty slot and not for the value:
            // weapon id 0 is mounted like the others.
            if (!slot->IsVisual() || !weaponId) continue;
            auto handle = slot->Attach(*weaponId);
            // Attach starts a load of its own; handing its handle to the owner ties that load to
            // the robot's tree.
            if (Owner && handle) Owner->WaitResource(handle);
        }
    }

    EngineContext& m_ctx;
    VehicleLoadout m_vehicleStorage;
    ObjectHandle m_parent;
};

// Shop offers show their robot unarmed-posed and with the offer's shop
// weapons; the rows come from the live database, which the server may replace.
class ShopVehiclePostLoadProcessor : public IResourcePostLoadProcessor {
public:
    ShopVehiclePostLoadProcessor(EngineContext& ctx, ResourceTree* owner, int shopItemId, Transform* parent)
        : m_ctx(ctx), m_shopItemId(shopItemId) {
        Owner = owner;
        if (parent) m_parent = parent->Object().Handle();
        auto res = std::make_unique<AsyncResource<ITankView>>(ctx);
        res->onLoaded.Add([this](ITankView* v) { OnLoaded(v); }, "ShopVehiclePostLoadProcessor", "OnLoaded");
        // Both the table and the row are tested before use: the table may be absent, the id
        // unknown, or the row pointer null.
        const auto& offers = MMO::DbProxy::StaticDb::Instance().vehicle_shop_item;
        const auto* row = offers ? offers->Find(shopItemId) : nullptr;
        const std::optional<int> vehicleId = row && *row ? Column((*row)->vehicle_id) : std::nullopt;
        if (!vehicleId) {
            // Never loads: the tree stays incomplete until its owner unloads it.
            ctx.Log().LogError("Invalid shop item ID! - " + std::to_string(shopItemId));
        } else if (auto ref = ctx.Module<Battle::Factory>().GetVehicleResourceRef(*vehicleId)) {
            // Holds a share of the row, so it outlives a database replacement during the load. Set
            // before InstantiateAsync, because OnLoaded reads it.
            m_offer = *row;
            Asset = *ref;
            res->InstantiateAsync(Asset);
        }
        Res = std::move(res);
    }

private:
    void OnLoaded(ITankView* view) {
        Loaded = true;
        PlaceUnder(ViewObject(*view), Live(m_ctx.Module<Scene>(), m_parent), true);
        if (auto* anim = ViewObject(*view).GetComponentInChildren<AnimatorComponent>(true))
            if (Animator* animator = anim->GetAnimator()) {
                animator->SetInteger("WeaponType_int", 0);
                animator->SetLayerWeight(1, 0.0f);
            }
        // Only the offer row is kept from the start of the load; the slot table is read from the
        // database as it is now, at completion.
        const std::optional<int> slotsId = m_offer ? Column(m_offer->vehicle_slots_id) : std::nullopt;
        const auto& slots = MMO::DbProxy::StaticDb::Instance().vehicle_slots;
        // The robot itself is already placed, so an offer without a slot set simply shows it with
        // no weapons added.
        if (!slotsId || !slots || !Owner) return;
        for (const auto& [id, row] : *slots) {
            // The offer's vehicle_slots_id is matched against the vehicle_id column of the slot
            // rows: an offer with 7 takes every row whose vehicle_id is 7. A row with a null there
            // compares unequal and is skipped.
            if (!row || Column(row->vehicle_id) != slotsId) continue;
            const std::optional<int> weaponId = Column(row->shop_weapon_id);
            if (!weaponId) continue;
            // The row's own id column names the slot; the table key stands in when that column is
            // null.
            const int slotId = Column(row->id).value_or(int(id));
            IWeaponSlot* slot = view->GetWeaponSlot(slotId);
            if (!slot) {
                m_ctx.Log().LogError("Cant find slotId = " + std::to_string(slotId));
                continue;
            }
            // The new processor joins the robot's own tree, so the caller's callback waits for the
            // weapon views too. They are pushed while the robot's completion is being handled,
            // before Update next asks whether the tree is complete.
            if (slot->IsVisual())
                Owner->Push(std::make_unique<WeaponViewPostLoadProcessor>(m_ctx, Owner, *weaponId, *slot));
        }
    }

    EngineContext& m_ctx;
    int m_shopItemId;
    ObjectHandle m_parent;
    std::shared_ptr<const MMO::DbProxy::StaticData::vehicle_shop_item> m_offer;
};

// Loads the controller object of a weapon, parents it to the slot and connects it to the weapon,
// slot and item view. Unlike the other processors it takes no owner, since it adds no further
// loads.
class WeaponControllerPostLoadProcessor : public IResourcePostLoadProcessor {
public:
    WeaponControllerPostLoadProcessor(EngineContext& ctx,
                                      std::shared_ptr<MMO::Client::Vantor::Weapon::BaseWeapon> weapon,
                                      IWeaponSlot& slot, IItemView* itemView, int slotId)
        : m_ctx(ctx),
          m_weapon(std::move(weapon)),
          m_slot(ViewObject(slot).Handle()),
          m_slotId(slotId),
          m_weaponId(m_weapon ? m_weapon->Id() : -1) {
        // The item view is optional; without one, Init later gets null in its place unless the
        // default handle finds an object.
        if (itemView) m_itemView = ViewObject(*itemView).Handle();
        ctx.Log().Log("WeaponControllerPostLoadProcessor: start:" + std::to_string(m_weaponId));
        auto res = std::make_unique<AsyncResource<IWeaponController>>(ctx);
        res->onLoaded.Add([this](IWeaponController* c) { OnLoaded(c); }, "WeaponControllerPostLoadProcessor",
                          "OnLoaded");
        // A null weapon has id -1 here, which the factory logs as invalid and answers with no
        // reference, so nothing is loaded.
        if (auto ref = ctx.Module<Battle::Factory>().GetWeaponControllerResourceRef(m_weaponId)) {
            Asset = *ref;
            res->InstantiateAsync(Asset);
        }
        Res = std::move(res);
    }

private:
    void OnLoaded(IWeaponController* controller) {
        m_ctx.Log().Log("WeaponControllerPostLoadProcessor: success:" + std::to_string(m_weaponId));
        Loaded = true;
        Scene& scene = m_ctx.Module<Scene>();
        Transform* slot = Live(scene, m_slot);
        PlaceUnder(ViewObject(*controller), slot, false);
        SceneObject* owner = scene.Find(m_itemView);
        // Slot and item view are looked up afresh and either may be null by now. Init comes before
        // the pickup effect, so the controller knows its weapon and slot when the effect plays.
        controller->Init(m_weapon, slot ? slot->Object().GetComponent<IWeaponSlot>() : nullptr,
                         owner ? owner->GetComponent<IItemView>() : nullptr, m_slotId);
        controller->PlayPickupEffect();
    }

    EngineContext& m_ctx;
    // Must stay declared above m_weaponId: members are initialised in declaration order, and
    // m_weaponId is read from this one after the constructor argument has been moved away.
    std::shared_ptr<MMO::Client::Vantor::Weapon::BaseWeapon> m_weapon;
    ObjectHandle m_slot;
    ObjectHandle m_itemView;
    int m_slotId;
    int m_weaponId;
};

}  // namespace Loaders

AsyncResourceLoader::AsyncResourceLoader(EngineContext& ctx) : m_ctx(ctx) {
    ctx.Module<AssetStore>();
    // The hook order of 100 puts Update behind the store's completions at 0, so a tree whose last
    // part arrives in this frame can be called back in the same frame.
    m_hook = ctx.Loop().AddPhaseHook(
        EFramePhase::LoaderCompletions, [this] { Update(); }, kHookOrder);
}

AsyncResourceLoader& AsyncResourceLoader::Instance() {
    return EngineContext::Current().Module<AsyncResourceLoader>();
}

// The handle is made first because the processor needs its address as owner. That pointer is
// plain, and the processor lives inside the handle's tree. m_loading holds a share as well, so the
// load goes on even if the caller drops the returned handle.
std::shared_ptr<ResourceImpl::ResourceTankView> AsyncResourceLoader::InstanceVehicle(
    std::function<void(ResourceImpl::ResourceHandle<ITankView>&)> onLoadSuccess,
    const VehicleLoadout& vehicleStorage, Transform* parent, bool autoLoadSlots) {
    auto handle = std::make_shared<ResourceImpl::ResourceTankView>(std::move(onLoadSuccess));
    handle->Push(std::make_unique<Loaders::VehiclePostLoadProcessor>(m_ctx, handle.get(), vehicleStorage,
                                                                     parent, autoLoadSlots));
    m_loading.push_back(handle);
    return handle;
}

// Returns a handle for an invalid offer too; that tree stays in m_loading until it is unloaded.
std::shared_ptr<ResourceImpl::ResourceTankView> AsyncResourceLoader::InstanceVehicle(
    std::function<void(ResourceImpl::ResourceHandle<ITankView>&)> onLoadSuccess, int shopItemId,
    Transform* parent) {
    auto handle = std::make_shared<ResourceImpl::ResourceTankView>(std::move(onLoadSuccess));
    handle->Push(
        std::make_unique<Loaders::ShopVehiclePostLoadProcessor>(m_ctx, handle.get(), shopItemId, parent));
    m_loading.push_back(handle);
    return handle;
}

std::shared_ptr<ResourceImpl::ResourceWeaponController> AsyncResourceLoader::InstanceWeaponController(
    std::function<void(ResourceImpl::ResourceHandle<IWeaponController>&)> onLoadSuccess,
    std::shared_ptr<MMO::Client::Vantor::Weapon::BaseWeapon> weapon, IWeaponSlot& slot, IItemView* itemView,
    int slotId) {
    auto handle = std::make_shared<ResourceImpl::ResourceWeaponController>(std::move(onLoadSuccess));
    handle->Push(std::make_unique<Loaders::WeaponControllerPostLoadProcessor>(m_ctx, std::move(weapon), slot,
                                                                              itemView, slotId));
    m_loading.push_back(handle);
    return handle;
}

std::shared_ptr<ResourceImpl::ResourceWeaponView> AsyncResourceLoader::InstanceWeaponView(
    std::function<void(ResourceImpl::ResourceHandle<IWeaponView>&)> onLoadSuccess, int weaponId,
    IWeaponSlot& parent) {
    auto handle = std::make_shared<ResourceImpl::ResourceWeaponView>(std::move(onLoadSuccess));
    handle->Push(
        std::make_unique<Loaders::WeaponViewPostLoadProcessor>(m_ctx, handle.get(), weaponId, parent));
    m_loading.push_back(handle);
    return handle;
}

// Sorts the trees first and acts afterwards, because a callback may start another load and grow
// m_loading, which would break a loop over it. With A complete, B unloaded and C waiting, A is
// called back, A and B leave, and C remains with whatever A's callback added.
void AsyncResourceLoader::Update() {
    if (m_loading.empty()) return;
    std::vector<std::shared_ptr<ResourceTree>> ready, removed;
    for (const auto& tree : m_loading) {
        try {
            // Tested before Complete, so a tree found unloaded here is dropped without its
            // callbacks.
            if (tree->IsUnloaded)
                removed.push_back(tree);
            else if (tree->Complete())
                ready.push_back(tree);
        } catch (const std::exception& e) {
            // A tree whose check throws lands in neither list, so it stays and is checked again in
            // the next frame.
            m_ctx.Log().LogError(e.what());
        }
    }
    for (const auto& tree : ready) {
        // Taken out before the callbacks, so one that throws is logged once and not repeated every
        // frame. The share in ready keeps the tree alive during the call.
        std::erase(m_loading, tree);
        try {
            tree->InvokeCallbacks();
        } catch (const std::exception& e) {
            m_ctx.Log().LogError(Oradun::ReadableTypeName(typeid(e)) + ": " + e.what() +
                                 " | Message:" + e.what());
        }
    }
    for (const auto& tree : removed) std::erase(m_loading, tree);
}

}  // namespace ResourceManagment
