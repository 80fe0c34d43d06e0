/*
 * Finds weapon slots on a robot, loads weapon views into them and binds weapon controllers to
 * them. A slot holds the view it requested until the next Attach or its own destruction unloads
 * it. The registry learns the components by name.
 */
#include "app/assets/LoadedViews.h"

#include "app/assets/AsyncResourceLoader.h"
#include "client/game/BaseWeapon.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

using namespace Oradun::Engine;

namespace Battle {

std::shared_ptr<ResourceManagment::ResourceImpl::ResourceWeaponView> WeaponSlot::Attach(int weaponId) {
    // Must come before the new request, whose result overwrites the slot's pointer to the old
    // view.
    if (m_view) m_view->Unload();
    m_view =
        Object().GetScene().Context().Module<ResourceManagment::AsyncResourceLoader>().InstanceWeaponView(
            nullptr, weaponId, *this);
    return m_view;
}

void WeaponSlot::OnDestroy() {
    if (m_view) m_view->Unload();
}

// Depth-first: an object's own slots are tested before its children, so with duplicate ids the
// first one met wins.
static WeaponSlot* FindSlot(SceneObject& obj, int slotId) {
    for (WeaponSlot* s : obj.GetComponents<WeaponSlot>())
        if (s->m_slotId == slotId) return s;
    for (Transform* child : obj.GetTransform().Children())
        if (WeaponSlot* s = FindSlot(child->Object(), slotId)) return s;
    return nullptr;
}

WeaponSlot* TankView::GetWeaponSlot(int slotId) const {
    return FindSlot(Object(), slotId);
}

void WeaponController::Init(std::shared_ptr<MMO::Client::Vantor::Weapon::BaseWeapon> baseWeapon,
                            WeaponSlot* slot, ItemView* owner, int slotId) {
    SlotId = slotId;
    Owner = owner;
    // Every Init draws a new number, even for a controller bound before.
    InstanceId = Object().GetScene().Context().Module<WeaponControllerIds>().s_oldGenInstanceId++;
    IsEnable = true;
    m_baseWeapon = std::move(baseWeapon);
    Slot = slot;
    m_traceDist = 0.0f;
    // The distance stays 0 unless speed and life time are both present and non-null; speed 200 and
    // life time 1.5 give 300.
    if (m_baseWeapon && m_baseWeapon->RecordBullet()) {
        const auto& bullet = *m_baseWeapon->RecordBullet();
        if (bullet.speed && !bullet.speed->IsNull() && bullet.life_time && !bullet.life_time->IsNull())
            m_traceDist = bullet.speed->Value() * bullet.life_time->Value();
    }
}

void RegisterLoadedViews(ComponentRegistry& types) {
    types.Register<TankView>("TankView");
    types.Register<WeaponSlot>(
        "WeaponSlot", {Field("m_slotId", &WeaponSlot::m_slotId), Field("m_visual", &WeaponSlot::m_visual),
                       Field("m_isRight", &WeaponSlot::m_isRight)});
    types.Register<WeaponView>("WeaponView");
    types.Register<ItemView>("ItemView");
    types.Register<WeaponController>("WeaponController");
}

}  // namespace Battle
