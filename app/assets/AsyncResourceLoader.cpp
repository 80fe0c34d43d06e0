#include "app/assets/AsyncResourceLoader.h"

#include "app/assets/Factory.h"
#include "engine/scene/Scene.h"

using namespace Oradun::Engine;

namespace ResourceManagment {

namespace {

void PlaceUnder(SceneObject& obj, Transform* parent, bool unitScale) {
    obj.GetTransform().SetParent(parent, false);
    obj.GetTransform().SetLocalPosition(Vector3());
    obj.GetTransform().SetLocalRotation(Quaternion::Identity());
    if (unitScale) obj.GetTransform().SetLocalScale(Vector3::One());
}

Transform* Live(Scene& scene, ObjectHandle h) {
    SceneObject* obj = scene.Find(h);
    return obj ? &obj->GetTransform() : nullptr;
}

}  // namespace

namespace Loaders {

class WeaponViewPostLoadProcessor : public IResourcePostLoadProcessor {
public:
    WeaponViewPostLoadProcessor(EngineContext& ctx, ResourceTree* owner, int weaponId,
                                Battle::WeaponSlot& slot)
        : m_ctx(ctx), m_weaponId(weaponId), m_slot(slot.Object().Handle()) {
        Owner = owner;
        ctx.Log().Log("WeaponViewPostLoadProcessor: start:" + std::to_string(weaponId));
        auto res = std::make_unique<AsyncResource<Battle::WeaponView>>(ctx);
        res->onLoaded.Add([this](Battle::WeaponView* v) { OnLoaded(v); }, "WeaponViewPostLoadProcessor",
                          "OnLoaded");
        if (auto ref = ctx.Module<Battle::Factory>().GetWeaponViewResourceRef(weaponId)) {
            Asset = *ref;
            res->InstantiateAsync(Asset);
        }
        Res = std::move(res);
    }

private:
    void OnLoaded(Battle::WeaponView* view) {
        m_ctx.Log().Log("WeaponViewPostLoadProcessor: success: " + std::to_string(m_weaponId));
        Loaded = true;
        Scene& scene = m_ctx.Module<Scene>();
        Transform* slot = Live(scene, m_slot);
        PlaceUnder(view->Object(), slot, false);
        Battle::WeaponSlot* ws = slot ? slot->Object().GetComponent<Battle::WeaponSlot>() : nullptr;
        view->Init(ws && ws->m_isRight);
    }

    EngineContext& m_ctx;
    int m_weaponId;
    ObjectHandle m_slot;
};

class VehiclePostLoadProcessor : public IResourcePostLoadProcessor {
public:
    VehiclePostLoadProcessor(EngineContext& ctx, ResourceTree* owner, VehicleLoadout storage,
                             Transform* parent, bool autoSlotsLoad)
        : AutoSlotsLoad(autoSlotsLoad), m_ctx(ctx), m_vehicleStorage(std::move(storage)) {
        Owner = owner;
        if (parent) m_parent = parent->Object().Handle();
        ctx.Log().Log("VehiclePostLoadProcessor: start:" + std::to_string(m_vehicleStorage.vehicleId));
        auto res = std::make_unique<AsyncResource<Battle::TankView>>(ctx);
        res->onLoaded.Add([this](Battle::TankView* v) { OnLoaded(v); }, "VehiclePostLoadProcessor",
                          "OnLoaded");
        if (auto ref = ctx.Module<Battle::Factory>().GetVehicleResourceRef(m_vehicleStorage.vehicleId)) {
            Asset = *ref;
            res->InstantiateAsync(Asset);
        }
        Res = std::move(res);
    }

    SceneObject* Unpacking() const { return Res ? Res->InstanceObject() : nullptr; }
    bool AutoSlotsLoad;

private:
    void OnLoaded(Battle::TankView* view) {
        m_ctx.Log().Log("VehiclePostLoadProcessor: success:" + std::to_string(m_vehicleStorage.vehicleId));
        Loaded = true;
        view->VehicleId = m_vehicleStorage.vehicleId;
        PlaceUnder(view->Object(), Live(m_ctx.Module<Scene>(), m_parent), true);
        if (!AutoSlotsLoad) return;
        for (const auto& [slotId, weaponId] : m_vehicleStorage.slots) {
            Battle::WeaponSlot* slot = view->GetWeaponSlot(slotId);
            if (!slot) {
                m_ctx.Log().LogError("slot not found: " + std::to_string(slotId));
                continue;
            }
            if (!slot->m_visual || !weaponId) continue;
            auto handle = slot->Attach(*weaponId);
            if (Owner && handle) Owner->WaitResource(handle);
        }
    }

    EngineContext& m_ctx;
    VehicleLoadout m_vehicleStorage;
    ObjectHandle m_parent;
};

}  // namespace Loaders

AsyncResourceLoader::AsyncResourceLoader(EngineContext& ctx) : m_ctx(ctx) {
    ctx.Module<AssetStore>();
    Battle::RegisterLoadedViews(ctx.Module<Scene>().Types());
    m_hook = ctx.Loop().AddPhaseHook(
        EFramePhase::LoaderCompletions, [this] { Update(); }, kHookOrder);
}

AsyncResourceLoader& AsyncResourceLoader::Instance() {
    return EngineContext::Current().Module<AsyncResourceLoader>();
}

std::shared_ptr<ResourceImpl::ResourceTankView> AsyncResourceLoader::InstanceVehicle(
    std::function<void(ResourceImpl::ResourceHandle<Battle::TankView>&)> onLoadSuccess,
    const VehicleLoadout& vehicleStorage, Transform* parent, bool autoLoadSlots) {
    auto handle = std::make_shared<ResourceImpl::ResourceTankView>(std::move(onLoadSuccess));
    handle->Push(std::make_unique<Loaders::VehiclePostLoadProcessor>(m_ctx, handle.get(), vehicleStorage,
                                                                     parent, autoLoadSlots));
    m_loading.push_back(handle);
    return handle;
}

std::shared_ptr<ResourceImpl::ResourceWeaponView> AsyncResourceLoader::InstanceWeaponView(
    std::function<void(ResourceImpl::ResourceHandle<Battle::WeaponView>&)> onLoadSuccess, int weaponId,
    Battle::WeaponSlot& parent) {
    auto handle = std::make_shared<ResourceImpl::ResourceWeaponView>(std::move(onLoadSuccess));
    handle->Push(
        std::make_unique<Loaders::WeaponViewPostLoadProcessor>(m_ctx, handle.get(), weaponId, parent));
    m_loading.push_back(handle);
    return handle;
}

void AsyncResourceLoader::Update() {
    if (m_loading.empty()) return;
    std::vector<std::shared_ptr<ResourceTree>> ready, removed;
    for (const auto& tree : m_loading) {
        try {
            if (tree->IsUnloaded)
                removed.push_back(tree);
            else if (tree->Complete())
                ready.push_back(tree);
        } catch (const std::exception& e) {
            m_ctx.Log().LogError(e.what());
        }
    }
    for (const auto& tree : ready) {
        std::erase(m_loading, tree);
        try {
            tree->InvokeCallbacks();
        } catch (const std::exception& e) {
            m_ctx.Log().LogError(std::string(typeid(e).name()) + ": " + e.what() + " | Message:" + e.what());
        }
    }
    for (const auto& tree : removed) std::erase(m_loading, tree);
}

}  // namespace ResourceManagment
