#pragma once
// The robot visual: the component on a robot template's root. It names its
// bones and parts by child object name (lists: names separated by commas)
// and finds them when it wakes (the hit boxes: every object of a listed
// name); the weapon slots are every slot component below it. The loader reaches it through ITankView.
#include <memory>
#include <string>
#include <vector>

#include "app/assets/ViewInterfaces.h"
#include "database/StaticDataEnums.h"
#include "engine/scene/Component.h"
#include "engine/scene/ObjectHandle.h"

namespace Oradun::Engine {
class AnimatorComponent;
class ComponentRegistry;
class ObjectTemplate;
class Transform;
struct Vector3;
}  // namespace Oradun::Engine

namespace LevelObjects {

struct VehicleSlot {
    int m_id = 0;
    ResourceManagment::IWeaponSlot* m_slot = nullptr;
};

class TankView : public Oradun::Engine::Component, public ResourceManagment::ITankView {
public:
    // Robot part layers: hidden and shown.
    static constexpr int kHiddenLayer = 9;
    static constexpr int kShownLayer = 30;

    TankView() : Component(0, Oradun::Engine::kPassNone) {}

    // "TankView" with its names and turn speeds.
    static void Register(Oradun::Engine::ComponentRegistry& types);

    // Template fields: child names.
    std::string m_bodyName, m_bodyRendererName, m_effectBoneName, m_towerName;
    std::string m_aimBoneNames, m_bodyViewNames, m_footBoneNames, m_hitBoxNames;
    // Template fields: the death effect's template and the state graph's asset.
    std::string m_deathEffectName, m_animatorControllerName;

    Oradun::Engine::Transform* m_body = nullptr;
    Oradun::Engine::Transform* m_bodyRenderer = nullptr;
    Oradun::Engine::AnimatorComponent* m_animator = nullptr;
    std::vector<VehicleSlot> m_weaponSlots;
    std::vector<Oradun::Engine::Transform*> m_aimBones;
    std::vector<Oradun::Engine::Transform*> m_bodyView;
    Oradun::Engine::Transform* m_effectBone = nullptr;
    // A missing name leaves a null entry.
    std::vector<Oradun::Engine::Transform*> m_footBones;
    Oradun::Engine::Transform* m_towerIK = nullptr;
    std::vector<Oradun::Engine::Transform*> m_hitBoxes;
    float m_bodyRotationSpeed = 0.7f;
    float m_towerRotationSpeed = 1.5f;
    std::shared_ptr<const Oradun::Engine::ObjectTemplate> m_deathEffect;
    int VehicleId = -1;
    bool IsInDeath = false;

    // ITankView.
    void SetVehicleId(int vehicleId) override { VehicleId = vehicleId; }
    ResourceManagment::IWeaponSlot* GetWeaponSlot(int slotId) const override;
    // The first slot whose vehicle_slots row has that slot type; null when none.
    ResourceManagment::IWeaponSlot* GetWeaponSlotByType(MMO::DbProxy::StaticData::EWeaponSlotType type) const;

    // The body renderer's object exists and is shown (no camera culling yet).
    bool IsVisible() const;
    Oradun::Engine::Vector3 TowerForward() const;
    // The death effect under the effect bone, world rotation identity.
    void OnDeath();
    void SetHitBoxesLayer(int layer);
    void HideBody(bool hide);
    void EnableHitBoxes(bool enable);
    void EnableParticles(bool enable);
    // The death effect made by the last OnDeath; null when none or gone.
    Oradun::Engine::SceneObject* DeathEffect() const;

protected:
    void Awake() override;

private:
    Oradun::Engine::ObjectHandle m_deathEffectObject;
};

}  // namespace LevelObjects
