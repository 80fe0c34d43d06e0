#pragma once
// The third-person battle camera of the local player: it orbits the robot
// by the drag area's turn, pulls in when scenery blocks the view, and turns
// the robot's body with its yaw; the aim ray goes through the HUD's
// reticle. The camera is a scene object of its own ("Camera3D") with the
// engine's render camera; the client's active camera (ActiveCameras) names
// it while it lives and reads none once it is gone.
#include <cstdint>
#include <memory>
#include <optional>

#include "engine/core/Event.h"
#include "engine/core/Quaternion.h"
#include "engine/core/Vector2.h"
#include "engine/core/Vector3.h"
#include "engine/render/Camera.h"
#include "engine/scene/Component.h"
#include "engine/scene/ObjectHandle.h"

namespace Oradun::Engine {
class EngineContext;
class ObjectTemplate;
class Transform;
}  // namespace Oradun::Engine

namespace LevelObjects {

class Camera3d;

// What the camera follows: the local player's view implements it.
class ICameraTarget {
public:
    virtual ~ICameraTarget() = default;
    // x sideways, y height above the body; its length is the distance.
    virtual Oradun::Engine::Vector3 CameraOffset() const = 0;
    // The robot model's body; null while no model is loaded.
    virtual Oradun::Engine::Transform* CameraBody() const = 0;
    virtual bool TargetIdle() const = 0;
    virtual bool TargetDead() const = 0;
    virtual uint32_t CameraCullMask() const { return 0xFFFFFFFFu; }
    // The camera's template; none: an empty object.
    virtual std::shared_ptr<const Oradun::Engine::ObjectTemplate> CameraTemplate() const { return nullptr; }
};

using Ray = Oradun::Engine::Render::Ray;

// The client's active battle camera and the HUD's reticle point.
class ActiveCameras {
public:
    // Null when there is none or its object is gone.
    Oradun::Engine::Render::Camera* ActiveCamera(Oradun::Engine::EngineContext& ctx) const;
    Camera3d* ActiveCamera3D(Oradun::Engine::EngineContext& ctx) const;
    void Set(Camera3d* camera);
    // The HUD reticle's screen point [Units: px]; none: the camera's centre.
    std::optional<Oradun::Engine::Vector2> reticle;

private:
    Oradun::Engine::ObjectHandle m_camera;    // the camera object
    Oradun::Engine::ObjectHandle m_camera3d;  // the player object with the component
    Camera3d* m_component = nullptr;
};

class Camera3d : public Oradun::Engine::Component {
public:
    Camera3d() : Component(0, Oradun::Engine::kPassLateUpdate) {}

    ICameraTarget* Player = nullptr;
    float m_speed = 1.0f;
    float m_rotate = 20.0f;
    float m_near = 0.1f, m_far = 1000.0f;
    Oradun::Engine::Render::Camera* m_camera = nullptr;
    uint32_t m_cameraRayMask = 1u;  // "Default"
    float m_sniperSens = 1.0f;
    float m_cameraSens = 30.0f;
    Oradun::Engine::Vector3 m_bodyPos;
    float DefaultFov = 60.0f;
    Oradun::Engine::Vector2 Recoil;
    Oradun::Engine::ObjectHandle GroupPlayer;
    float RecoilZ = 0.0f;
    bool FirstPersonMode = false;

    static constexpr float kMaxPitchUp = 300.0f;  // 60 degrees up
    static constexpr float kMaxPitchDown = 80.0f;
    static constexpr float kWallGap = 0.7f;
    // A view distance under this brings the fog's start in to kNearFogStart. [Units: wu]
    static constexpr float kShortFogEnd = 110.0f;
    static constexpr float kNearFogStart = 60.0f;

    // Set-up once the player is set: makes the camera object and reads the
    // sensitivity.
    void Init();
    // Null after the camera object is gone.
    Oradun::Engine::Transform* CameraTransform() const;
    // Through the reticle; none without a camera.
    std::optional<Ray> GetReticleRay() const;
    void SetSniperMode(bool mode);
    void OnChangeCameraSens();
    void OnChangeMaxDist();
    // The client's render quality on the camera's object: the forward
    // renderer and the level sun's shadows at the better levels
    // (BattleRendering.h). Again on every change of the quality.
    void OnChangeQuality();
    Oradun::Engine::Vector3 Offset() const;
    // The weapons' kick fades here once a frame, however many weapons set it.
    void DecayRecoil(float deltaTime);

protected:
    void LateUpdate() override;
    void OnDestroy() override;

private:
    Oradun::Engine::ObjectHandle m_cameraObject;
    Oradun::Engine::Subscription m_sensSub, m_distSub, m_qualitySub;
};

}  // namespace LevelObjects
