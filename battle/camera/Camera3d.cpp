/*
 * Keeps a third-person camera behind its target each frame and records which camera is current.
 * Init builds the camera object, registers it in ActiveCameras and subscribes to the settings;
 * Player has to be set before it, or the camera stays where it was made. LateUpdate takes the drag
 * summed up in TouchCameraController, turns the camera, probes for walls and hands the new yaw to
 * the target's body. The camera object lives apart from this component, so the later methods
 * resolve its handle before they use the raw m_camera pointer.
 */
#include "battle/camera/Camera3d.h"

#include <cmath>

#include "app/settings/GameSettings.h"
#include "battle/camera/BattleRendering.h"
#include "battle/camera/Joystick.h"
#include "engine/core/EngineContext.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/RenderScene.h"
#include "engine/scene/ObjectTemplate.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

namespace LevelObjects {

using Oradun::Engine::EngineContext;
using Oradun::Engine::Quaternion;
using Oradun::Engine::Transform;
using Oradun::Engine::Vector3;

Oradun::Engine::Render::Camera* ActiveCameras::ActiveCamera(EngineContext& ctx) const {
    auto* scene = ctx.FindModule<Oradun::Engine::Scene>();
    auto* obj = scene ? scene->Find(m_camera) : nullptr;
    auto* camera = obj ? obj->GetComponentInChildren<Oradun::Engine::Render::Camera>(true) : nullptr;
    return camera && !camera->Destroyed() ? camera : nullptr;
}

Camera3d* ActiveCameras::ActiveCamera3D(EngineContext& ctx) const {
    auto* scene = ctx.FindModule<Oradun::Engine::Scene>();
    auto* obj = scene ? scene->Find(m_camera3d) : nullptr;
    // The component pointer is read only after its object's handle resolves: once that object is
    // gone the pointer may dangle, and && stops before Destroyed() is called on it.
    return obj && m_component && !m_component->Destroyed() ? m_component : nullptr;
}

void ActiveCameras::Set(Camera3d* camera) {
    m_component = camera;
    m_camera3d = camera ? camera->Object().Handle() : Oradun::Engine::ObjectHandle{};
    auto* t = camera ? camera->CameraTransform() : nullptr;
    m_camera = t ? t->Object().Handle() : Oradun::Engine::ObjectHandle{};
}

void Camera3d::Init() {
    DefaultFov = 60.0f;
    auto& scene = GetScene();
    auto tmpl = Player ? Player->CameraTemplate() : nullptr;
    Oradun::Engine::SceneObject* obj = tmpl ? Oradun::Engine::Instantiate(scene, *tmpl) : nullptr;
    if (!obj) obj = &scene.CreateObject("Camera3D");
    obj->SetName("Camera3D");
    // The template's camera with its own clip planes; an empty object gets one.
    m_camera = obj->GetComponentInChildren<Oradun::Engine::Render::Camera>(true);
    if (!m_camera) m_camera = &obj->AddComponent<Oradun::Engine::Render::Camera>();
    m_cameraObject = obj->Handle();
    Transform& t = obj->GetTransform();
    if (Transform* body = Player ? Player->CameraBody() : nullptr) {
        // The starting pose is given in the body's space, then the parent is dropped with the
        // world pose kept, so later turns of the body do not swing the camera.
        t.SetParent(body, false);
        t.SetLocalPosition(Player->CameraOffset());
        t.SetLocalRotation(Quaternion::Euler(m_rotate, 0.0f, 0.0f));
        t.SetParent(nullptr, true);
    }
    if (Player) m_camera->cullingMask = Player->CameraCullMask();
    // Needs m_cameraObject set above: Set finds the camera object through CameraTransform().
    scene.Context().Module<ActiveCameras>().Set(this);
    m_cameraRayMask = 1u;
    m_sensSub = GameSettings::onChangeCameraSens().AddListener([this] { OnChangeCameraSens(); });
    m_distSub = GameSettings::onChangeMaxDist().AddListener([this] { OnChangeMaxDist(); });
    m_cameraSens = GameSettings::GetCameraSens();
    m_qualitySub = GameSettings::onChangeQuality().AddListener([this] { OnChangeQuality(); });
    // The event tells only of changes, so the current quality is applied once by hand.
    OnChangeQuality();
}

void Camera3d::OnChangeQuality() {
    if (!m_camera || !CameraTransform() || m_camera->Destroyed()) return;
    ApplyBattleRendering(*m_camera, GameSettings::GetRenderQuality(), FindSunCollector(GetScene()));
}

Transform* Camera3d::CameraTransform() const {
    auto* obj = GetScene().Find(m_cameraObject);
    return obj ? &obj->GetTransform() : nullptr;
}

Vector3 Camera3d::Offset() const {
    return Player ? Player->CameraOffset() : Vector3::Zero();
}

void Camera3d::SetSniperMode(bool mode) {
    if (mode || !m_camera || !CameraTransform()) return;
    m_camera->fieldOfView = 60.0f;
    m_sniperSens = 1.0f;
}

void Camera3d::OnChangeCameraSens() {
    m_cameraSens = GameSettings::GetCameraSens();
}

void Camera3d::OnChangeMaxDist() {
    auto& fog = Oradun::Engine::Render::RenderScene::Of(GetScene().Context()).Settings();
    fog.fogEndDistance = GameSettings::GetMaxFar();
    if (fog.fogEndDistance < kShortFogEnd) fog.fogStartDistance = kNearFogStart;
    // Nothing is drawn past the fog's end.
    if (m_camera && CameraTransform()) m_camera->farClipPlane = fog.fogEndDistance;
}

std::optional<Ray> Camera3d::GetReticleRay() const {
    if (!m_camera || !CameraTransform()) return std::nullopt;
    const auto& cams = GetScene().Context().Module<ActiveCameras>();
    if (cams.reticle) return m_camera->ScreenPointToRay(*cams.reticle);
    return m_camera->ViewportPointToRay({0.5f, 0.5f});
}

void Camera3d::DecayRecoil(float deltaTime) {
    // At 60 frames a second the factors are 2/60 and 30/60: Recoil loses about 3% of what is left
    // in a frame, RecoilZ half.
    Recoil = Oradun::Engine::Vector2::Lerp(Recoil, Oradun::Engine::Vector2::Zero(), 2.0f * deltaTime);
    RecoilZ = Oradun::Engine::Mathf::Lerp(RecoilZ, 0.0f, 30.0f * deltaTime);
}

void Camera3d::LateUpdate() {
    DecayRecoil(GetScene().Context().Clock().DeltaTime());
    Transform* cam = CameraTransform();
    Transform* body = Player ? Player->CameraBody() : nullptr;
    if (!cam || !body) return;
    auto& ctx = GetScene().Context();
    auto& drag = TouchCameraController::Of(ctx);
    const Oradun::Engine::Vector2 d = drag.Delta;
    drag.Delta = Oradun::Engine::Vector2::Zero();

    const Vector3 e = cam->EulerAngles();
    // With a sensitivity of 30 and a sniper factor of 1, k is 9: a 100 px drag arrives as 1.6 and
    // turns the view 14.4 degrees.
    const float k = 0.3f * m_sniperSens * m_cameraSens;
    float pitch = e.x - d.y * k;
    // Looking up reads as a large angle: 290 (70 up) is held to 300, and on the way down 85 is
    // held to 80. The 200 and 100 bounds keep each limit off the other's side.
    if (pitch > 200.0f && pitch < kMaxPitchUp) pitch = kMaxPitchUp;
    if (pitch > kMaxPitchDown && pitch < 100.0f) pitch = kMaxPitchDown;
    const float yaw = e.y + d.x * k;
    cam->SetRotation(Quaternion::Euler(pitch, yaw, 0.0f));

    const Vector3 o = FirstPersonMode ? Vector3{0.0f, 1.8f, 0.0f} : Offset();
    Vector3 side = cam->Right() * o.x;
    const Vector3 basePos = body->Position() + Vector3{0.0f, o.y, 0.0f};
    const bool idle = Player->TargetIdle();
    auto* physics = ctx.FindModule<Oradun::Physics::PhysicsScene>();
    if (!FirstPersonMode && idle && physics && side.Magnitude() > 0.0f) {
        const Vector3 dir = side.Normalized();
        // Scenery beside the target halves the way out: a hit 0.8 away puts the camera 0.4 to the
        // side.
        if (auto hit = physics->World().Raycast(basePos, dir, side.Magnitude(), m_cameraRayMask))
            side = dir * (hit->distance * 0.5f);
    }
    const float dt = ctx.Clock().DeltaTime();
    if (FirstPersonMode) {
        cam->SetPosition(basePos);
    } else {
        std::optional<Oradun::Physics::RaycastHit> hit;
        // The backward ray is as long as the whole offset, so (0, 3, 4) gives 5. A wall within it
        // puts the camera 0.7 in front of the hit.
        if (idle && physics)
            hit = physics->World().Raycast(basePos + side, -cam->Forward(), o.Magnitude(), m_cameraRayMask);
        if (hit) {
            cam->SetPosition(hit->point + cam->Forward() * kWallGap);
        } else {
            Vector3 velocity = Vector3::One();
            // velocity starts afresh each frame, so m_bodyPos alone carries the smoothing over,
            // and it moves on only in this branch.
            m_bodyPos = Vector3::SmoothDamp(m_bodyPos, body->Position(), velocity, dt * m_speed, dt);
            cam->SetPosition(m_bodyPos - cam->Forward() * o.Magnitude() + Vector3{0.0f, o.y, 0.0f} + side);
        }
    }
    // The body takes yaw alone, so it stays upright when the view tilts; a dead target is no
    // longer turned.
    if (!Player->TargetDead()) body->SetRotation(Quaternion::Euler(0.0f, yaw, 0.0f));
}

void Camera3d::OnDestroy() {
    m_sensSub.Reset();
    m_distSub.Reset();
    m_qualitySub.Reset();
    auto& ctx = GetScene().Context();
    // A newer camera may have registered since, so the record is cleared only while it still names
    // this one.
    if (auto* cams = ctx.FindModule<ActiveCameras>())
        if (cams->ActiveCamera3D(ctx) == this) cams->Set(nullptr);
    if (auto* obj = GetScene().Find(m_cameraObject)) GetScene().Destroy(*obj);
}

}  // namespace LevelObjects
