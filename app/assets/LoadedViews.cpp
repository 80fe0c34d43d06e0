#include "app/assets/LoadedViews.h"

#include "app/assets/AsyncResourceLoader.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

using namespace Oradun::Engine;

namespace Battle {

std::shared_ptr<ResourceManagment::ResourceImpl::ResourceWeaponView> WeaponSlot::Attach(int weaponId) {
    if (m_view) m_view->Unload();
    m_view =
        Object().GetScene().Context().Module<ResourceManagment::AsyncResourceLoader>().InstanceWeaponView(
            nullptr, weaponId, *this);
    return m_view;
}

void WeaponSlot::OnDestroy() {
    if (m_view) m_view->Unload();
}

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

void RegisterLoadedViews(ComponentRegistry& types) {
    types.Register<TankView>("TankView");
    types.Register<WeaponSlot>(
        "WeaponSlot", {Field("m_slotId", &WeaponSlot::m_slotId), Field("m_visual", &WeaponSlot::m_visual),
                       Field("m_isRight", &WeaponSlot::m_isRight)});
    types.Register<WeaponView>("WeaponView");
}

}  // namespace Battle
