#pragma once
// Starts robot and weapon-view loads and completes their trees once per
// frame (Update, from the loader phase after the store's completions). It
// reaches the loaded views through ViewInterfaces.h only; the battle layer
// registers the components that implement them.
// Per client: ctx.Module<AsyncResourceLoader>(), Instance().
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "app/assets/ResourceTree.h"
#include "app/assets/ViewInterfaces.h"
#include "engine/core/Event.h"

namespace ResourceManagment {

namespace ResourceImpl {
class ResourceTankView : public ResourceHandle<ITankView> {
public:
    using ResourceHandle::ResourceHandle;
    ITankView* TankView() const { return Get(); }
};
class ResourceWeaponController : public ResourceHandle<IWeaponController> {
public:
    using ResourceHandle::ResourceHandle;
    IWeaponController* WeaponController() const { return Get(); }
};
class ResourceWeaponView : public ResourceHandle<IWeaponView> {
public:
    using ResourceHandle::ResourceHandle;
    IWeaponView* WeaponView() const { return Get(); }
};
}  // namespace ResourceImpl

// What of a robot's storage the robot load needs: its vehicle id and, per
// inventory slot id in ascending order, the mounted weapon id (none: empty).
struct VehicleLoadout {
    int vehicleId = 0;
    std::map<int, std::optional<int>> slots;
};

class AsyncResourceLoader {
public:
    // After the asset store's completions (order 0) in the loader phase. [Order]
    static constexpr int kHookOrder = 100;

    explicit AsyncResourceLoader(Oradun::Engine::EngineContext& ctx);
    static AsyncResourceLoader& Instance();

    std::shared_ptr<ResourceImpl::ResourceTankView> InstanceVehicle(
        std::function<void(ResourceImpl::ResourceHandle<ITankView>&)> onLoadSuccess,
        const VehicleLoadout& vehicleStorage, Oradun::Engine::Transform* parent, bool autoLoadSlots);
    // The robot of a shop offer (a vehicle_shop_item row) with the offer's
    // shop weapons attached; complete once their views have loaded too.
    std::shared_ptr<ResourceImpl::ResourceTankView> InstanceVehicle(
        std::function<void(ResourceImpl::ResourceHandle<ITankView>&)> onLoadSuccess, int shopItemId,
        Oradun::Engine::Transform* parent);
    std::shared_ptr<ResourceImpl::ResourceWeaponController> InstanceWeaponController(
        std::function<void(ResourceImpl::ResourceHandle<IWeaponController>&)> onLoadSuccess,
        std::shared_ptr<MMO::Client::Vantor::Weapon::BaseWeapon> weapon, IWeaponSlot& slot,
        IItemView* itemView, int slotId);
    std::shared_ptr<ResourceImpl::ResourceWeaponView> InstanceWeaponView(
        std::function<void(ResourceImpl::ResourceHandle<IWeaponView>&)> onLoadSuccess, int weaponId,
        IWeaponSlot& parent);

    // Completes the trees whose parts have all arrived; the loader's own
    // hook runs it once per frame.
    void Update();
    size_t LoadingCount() const { return m_loading.size(); }

private:
    Oradun::Engine::EngineContext& m_ctx;
    std::vector<std::shared_ptr<ResourceTree>> m_loading;
    Oradun::Engine::Subscription m_hook;
};

}  // namespace ResourceManagment
