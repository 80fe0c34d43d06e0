/*
 * Holds one weapon view for a mount and passes fire, idle and reload calls to it through
 * WeaponView(). Aiming takes two steps: SetRayTargetPoint only records a point, then LateUpdate
 * runs UpdateAim, which turns the view towards it within the speed and angle limits. Attach and
 * OnDestroy both unload the view held so far.
 */
#include "battle/weapons/WeaponSlot.h"

#include <algorithm>

#include "battle/weapons/WeaponView.h"
#include "engine/core/EngineContext.h"
#include "engine/core/Quaternion.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

using namespace Oradun::Engine;

namespace LevelObjects {

void WeaponSlot::Register(ComponentRegistry& types) {
    types.Register<WeaponSlot>("WeaponSlot",
                               {Field("m_slotId", &WeaponSlot::m_slotId),
                                Field("m_visual", &WeaponSlot::m_visual),
                                Field("m_isRight", &WeaponSlot::m_isRight),
                                Field("m_speedH", &WeaponSlot::m_speedH),
                                Field("m_speedV", &WeaponSlot::m_speedV),
                                Field("m_maxLeftAngle", &WeaponSlot::m_maxLeftAngle),
                                Field("m_maxRightAngle", &WeaponSlot::m_maxRightAngle),
                                Field("m_mapUpAngle", &WeaponSlot::m_mapUpAngle),
                                Field("m_mapDownAngle", &WeaponSlot::m_mapDownAngle),
                                {"m_type", EFieldType::Int, [](Component& c, const FieldValue& v) {
                                     static_cast<WeaponSlot&>(c).m_type =
                                         MMO::DbProxy::StaticData::EWeaponSlotType(std::get<int32_t>(v));
                                 }}});
}

// Looks the view up afresh for each call, because loading may finish in between. The cast also
// gives null for a view of another class.
LevelObjects::WeaponView* WeaponSlot::WeaponView() const {
    if (!m_view || !m_view->IsValid) return nullptr;
    return dynamic_cast<LevelObjects::WeaponView*>(m_view->WeaponView());
}

// The old view is unloaded explicitly: Attach hands out shared pointers, so dropping m_view alone
// might not release it.
std::shared_ptr<ResourceManagment::ResourceImpl::ResourceWeaponView> WeaponSlot::Attach(int weaponId) {
    if (m_view) m_view->Unload();
    m_view = GetScene().Context().Module<ResourceManagment::AsyncResourceLoader>().InstanceWeaponView(
        nullptr, weaponId, *this);
    return m_view;
}

void WeaponSlot::SetRayTargetPoint(const Vector3& targetPoint) {
    m_lastTargetPosint = targetPoint;
    m_aimChanged = true;
}

// Only the layer changes; the objects stay active, so their components keep running.
void WeaponSlot::Hide(bool hide) {
    SetLayerIteration(GetTransform(), hide ? kHiddenLayer : kShownLayer);
}

// For a root A with children B and C, and D below B, the visits run D, B, C, A.
void WeaponSlot::ForEachChildFirst(Transform& root, const std::function<void(SceneObject&)>& visit) {
    for (Transform* child : root.Children()) ForEachChildFirst(*child, visit);
    visit(root.Object());
}

void WeaponSlot::SetLayerIteration(Transform& root, int layer) {
    ForEachChildFirst(root, [layer](SceneObject& o) { o.SetLayer(layer); });
}

void WeaponSlot::BeginFire() {
    if (auto* view = WeaponView()) view->BeginFire();
}

void WeaponSlot::EndFire() {
    if (auto* view = WeaponView()) view->EndFire();
}

void WeaponSlot::OnShoot(const Vector3& hitPos) {
    if (auto* view = WeaponView()) view->OnShoot(hitPos);
}

void WeaponSlot::OnCastBullet() {
    if (auto* view = WeaponView()) view->OnCastBullet();
}

void WeaponSlot::OnUpdate() {
    if (auto* view = WeaponView()) view->OnUpdate();
}

void WeaponSlot::OnIdle() {
    if (auto* view = WeaponView()) view->OnIdle();
}

void WeaponSlot::OnReload(bool v) {
    if (auto* view = WeaponView()) view->OnReload(v);
}

void WeaponSlot::LateUpdate() {
    UpdateAim(GetScene().Context().Clock().DeltaTime());
}

void WeaponSlot::UpdateAim(float deltaTime) {
    // Before the first target point the view keeps its pose. The flag then stays set, since a turn
    // can take many frames: 180 deg/s over a 0.02 s frame allows 3.6 degrees.
    if (!m_aimChanged) return;
    LevelObjects::WeaponView* view = WeaponView();
    if (!view || !view->m_isAimUser) return;
    Transform& t = view->GetTransform();
    const Transform* spawn = view->BulletSpawnPoint();
    const Vector3 from = spawn ? spawn->Position() : t.Position();
    const Vector3 dir = (m_lastTargetPosint - from).Normalized();
    // An aim point on the muzzle gives no direction: the view stays.
    if (dir.SqrMagnitude() > 0.0f)
        t.SetRotation(
            Quaternion::RotateTowards(t.Rotation(), Quaternion::LookRotation(dir), m_speedH * deltaTime));
    Vector3 e = t.LocalEulerAngles();
    // Angles above 180 become negative to match the signed limits: 350 becomes -10 and passes
    // -90..90, where a plain 350 would be clamped to 90.
    if (e.x > 180.0f) e.x -= 360.0f;
    if (e.y > 180.0f) e.y -= 360.0f;
    // std::clamp needs the lower bound first; min and max give that whichever way round the limits
    // are set.
    e.x = std::clamp(e.x, std::min(m_mapUpAngle, m_mapDownAngle), std::max(m_mapUpAngle, m_mapDownAngle));
    e.y =
        std::clamp(e.y, std::min(m_maxLeftAngle, m_maxRightAngle), std::max(m_maxLeftAngle, m_maxRightAngle));
    t.SetLocalRotation(Quaternion::Euler(e.x, e.y, 0.0f));
}

void WeaponSlot::OnDestroy() {
    if (!m_view) return;
    m_view->Unload();
    m_view.reset();
}

}  // namespace LevelObjects
