#pragma once
// The view of the local player's robot: each frame it turns the stick
// values and the keyboard axes into movement requests, casts the reticle
// ray for the aim point, aims the weapons there and starts and stops their
// fire (also by itself, with the auto attack on); it follows the avatar's
// state (death, hide, respawn) and properties, and makes the battle camera
// with the first robot visual. What reaches the game server goes through
// the movement controller and the weapon controllers.
#include <cstdint>
#include <optional>

#include "battle/camera/Camera3d.h"
#include "battle/camera/Joystick.h"
#include "battle/movement/VehicleMovement.h"
#include "battle/views/ItemView.h"
#include "battle/views/Weapon.h"
#include "engine/core/Event.h"
#include "engine/core/Vector3.h"
#include "engine/physics/PhysicsTypes.h"
#include "model/events/EventEnums.h"
#include "model/world/PropertyValue.h"

namespace LevelObjects {

class Player : public ItemView, public ICameraTarget, public PickUpHolder {
public:
    using EItemStates = MMO::Common::Events::EItemStates;

    static constexpr int kHitBoxLayer = 21;
    static constexpr int kVisualLayer = 11;
    static constexpr float kReticleRayLength = 1000.0f;
    static constexpr float kTeleportLookDistance = 100.0f;
    // In the input phase, after the input's frame start and the UI's events.
    static constexpr int kDesktopInputOrder = 100;

    // "Player" with its masks and offset.
    static void Register(Oradun::Engine::ComponentRegistry& types);

    // Of the tint's ground ray, down from the feet. [Units: wu]
    static constexpr float kTintRayLength = 2.0f;

    uint32_t m_cameraCullMode = 0xFFFFFFFFu;
    uint32_t m_weaponsRayMode = 1u;
    Oradun::Engine::Transform* m_cameraPivot = nullptr;
    // Layers of the tint's ground ray.
    uint32_t mask = 1u;
    Oradun::Engine::Vector3 m_cameraOffset{0.0f, 14.5f, -13.0f};
    bool m_autoAttackEnable = true;
    // Game-clock time of the last tint look-up. [Units: s]
    float m_oldLightmapsUpdateTime = 0.0f;
    std::optional<Oradun::Physics::RaycastHit> m_currHitFromReticle;
    Camera3d* m_camera = nullptr;
    PlayerRobotMovement m_movement;
    bool InAim = false;
    float HpProgress = 0.0f;

    bool OnChangeViewMode() {
        InAim = !InAim;
        return true;
    }
    // Idle when no item is bound.
    EItemStates State() const;
    // The active camera of this client; null when none.
    static Oradun::Engine::Render::Camera* ActiveCamera(Oradun::Engine::EngineContext& ctx);
    static Camera3d* ActiveCamera3D(Oradun::Engine::EngineContext& ctx);
    static float Lerp(float fMin, float fMax, float fProgress) { return fMin + (fMax - fMin) * fProgress; }

    // ItemView.
    void OnEndGame() override {}
    IMovementController* MovementCtrl() override { return &m_movement; }
    void OnViewChanged(TankView& view) override;
    void OnAttachItem() override;
    void OnDetachItem() override;
    void OnStart() override;
    void OnEnd() override;

    // ICameraTarget.
    Oradun::Engine::Vector3 CameraOffset() const override { return m_cameraOffset; }
    Oradun::Engine::Transform* CameraBody() const override;
    bool TargetIdle() const override { return State() == EItemStates::Idle; }
    bool TargetDead() const override { return State() == EItemStates::Death; }
    uint32_t CameraCullMode() const { return m_cameraCullMode; }
    uint32_t CameraCullMask() const override { return m_cameraCullMode; }

    // Layers whose colliders count as robots for the auto attack.
    static constexpr int kRobotLayerA = 18, kRobotLayerB = 19;
    static constexpr float kBarrelRayLength = 1000.0f;
    // The attack axis above this holds the fire.
    static constexpr float kAttackThreshold = 0.1f;
    // The aim view's field of view without a battle camera. [Units: deg]
    static constexpr float kFallbackFov = 60.0f;

    // The frame's fire: every main and upper weapon aims at the reticle
    // point and takes the barrel ray's point as its target; the main ones
    // fire while the attack axis is held or the auto attack wants to.
    void UpdateFire(float fAttackAxis);
    // An alive item view of another team behind the reticle hit.
    bool EnemyUnderReticle() const;

    // Once a frame and after all per-frame work (the owner's frame hooks).
    void FrameUpdate();
    void FrameLateUpdate();
    // The ground's light map on the body's material, at most once an
    // interval (LightmapTintInterval of the render quality level).
    void UpdateMaterial();

private:
    void OnStateChanged(EItemStates newState);
    void OnPropertyChanged(const std::string& name, const MMO::Common::PropertyValue& value);
    void ApplyProperties();
    void UpdateHp();
    void OnTeleported();
    void EnableColliders(bool enable);
    Oradun::Physics::CharacterController* Controller() const;

    Oradun::Engine::Subscription m_stateSub, m_teleportSub, m_propertySub, m_setSub, m_storageSub, m_equipSub,
        m_autoAttackSub;
    Oradun::Engine::Subscription m_updateHook, m_lateHook, m_desktopHook;
    DesktopInput m_desktop;
};

}  // namespace LevelObjects
