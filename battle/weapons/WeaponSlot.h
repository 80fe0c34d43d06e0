#pragma once
// A weapon mount on a robot model. It loads and holds the weapon view of
// the weapon it carries, forwards the weapon controller's fire events to
// that view, turns the view towards the aim point after all per-frame work
// and can hide its model. The loader reaches it through IWeaponSlot.
#include <functional>
#include <memory>
#include <vector>

#include "app/assets/AsyncResourceLoader.h"
#include "app/assets/ViewInterfaces.h"
#include "database/StaticDataEnums.h"
#include "engine/core/Vector3.h"
#include "engine/scene/Component.h"

namespace Oradun::Engine {
class ComponentRegistry;
class SceneObject;
class Transform;
}  // namespace Oradun::Engine

namespace LevelObjects {

class WeaponView;

class WeaponSlot : public Oradun::Engine::Component, public ResourceManagment::IWeaponSlot {
public:
    // Robot part layers: hidden and shown (the robot view's too).
    static constexpr int kHiddenLayer = 9;
    static constexpr int kShownLayer = 30;

    WeaponSlot() : Component(0, Oradun::Engine::kPassLateUpdate) {}

    // "WeaponSlot": m_slotId, m_type, m_visual, m_isRight, the turn speeds
    // and the angle limits.
    static void Register(Oradun::Engine::ComponentRegistry& types);

    // Template fields.
    int m_slotId = 0;
    MMO::DbProxy::StaticData::EWeaponSlotType m_type = MMO::DbProxy::StaticData::EWeaponSlotType::AUTO;
    bool m_visual = true;
    bool m_isRight = false;
    std::vector<Oradun::Engine::Transform*> m_attachPoints;
    // [Units: deg/s]
    float m_speedH = 180.0f;
    float m_speedV = 180.0f;
    // [Units: deg] local yaw limits, then local pitch limits.
    float m_maxLeftAngle = -180.0f;
    float m_maxRightAngle = 180.0f;
    float m_mapUpAngle = -90.0f;
    float m_mapDownAngle = 90.0f;

    std::shared_ptr<ResourceManagment::ResourceImpl::ResourceWeaponView> m_view;
    Oradun::Engine::Vector3 m_lastTargetPosint{0.0f, 0.0f, 1.0f};
    bool m_aimChanged = false;

    MMO::DbProxy::StaticData::EWeaponSlotType Type() const { return m_type; }
    // The loaded view; null while the handle is missing or still loading.
    LevelObjects::WeaponView* WeaponView() const;

    // IWeaponSlot.
    int SlotId() const override { return m_slotId; }
    bool IsVisual() const override { return m_visual; }
    bool IsRight() const override { return m_isRight; }
    std::shared_ptr<ResourceManagment::ResourceImpl::ResourceWeaponView> Attach(int weaponId) override;

    void SetRayTargetPoint(const Oradun::Engine::Vector3& targetPoint);
    // Layer 9 (hide) or 30 for the slot's object and everything below it.
    void Hide(bool hide);
    // Children first, in child order and depth first, then root.
    static void SetLayerIteration(Oradun::Engine::Transform& root, int layer);
    // The walk of SetLayerIteration.
    static void ForEachChildFirst(Oradun::Engine::Transform& root,
                                  const std::function<void(Oradun::Engine::SceneObject&)>& visit);

    // Forwarded to the loaded view; nothing while none is loaded.
    void BeginFire();
    // Stops the view's routines when it has a fire animation.
    void EndFire();
    void OnShoot(const Oradun::Engine::Vector3& hitPos);
    void OnCastBullet();
    void OnUpdate();
    void OnIdle();
    void OnReload(bool v);

    // The aim step of one frame (the late pass runs it).
    void UpdateAim(float deltaTime);

protected:
    void LateUpdate() override;
    void OnDestroy() override;
};

}  // namespace LevelObjects
