#include <gtest/gtest.h>

#include "app/settings/GameSettings.h"
#include "battle/camera/Camera3d.h"
#include "battle/camera/Joystick.h"
#include "battle/tiles/TileLevel.h"
#include "battle/tiles/TileLevelFile.h"
#include "engine/core/EngineContext.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/render/RenderScene.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "tests/support/services/TestClient.h"

using namespace LevelObjects;
using Oradun::Engine::Quaternion;
using Oradun::Engine::Transform;
using Oradun::Engine::Vector2;
using Oradun::Engine::Vector3;

namespace {

// Cells of 10: floor x 10..50, z 10..30; wall faces near x 7 and z 7.
constexpr const char* kYard =
    "name Yard\n"
    "row # # # # # #\n"
    "row # . . . . #\n"
    "row # . . . . #\n"
    "row # # # # # #\n";

class Target : public ICameraTarget {
public:
    Vector3 CameraOffset() const override { return offset; }
    Transform* CameraBody() const override { return body; }
    bool TargetIdle() const override { return idle; }
    bool TargetDead() const override { return dead; }
    Vector3 offset{0.0f, 14.5f, -13.0f};
    Transform* body = nullptr;
    bool idle = true, dead = false;
};

struct CameraWorld {
    explicit CameraWorld(Vector3 at = {30.0f, 0.0f, 20.0f}, Vector3 offset = {0.0f, 14.5f, -13.0f}) {
        Battle::LoadTileLevel(scene, Battle::ParseTileLevel(kYard, "test"));
        auto& player = scene.CreateObject("Player");
        auto& body = scene.CreateObject("Body", &player.GetTransform());
        player.GetTransform().SetPosition(at);
        target.body = &body.GetTransform();
        target.offset = offset;
        camera = &player.AddComponent<Camera3d>();
        camera->Player = &target;
        camera->Init();
        EXPECT_EQ(camera->m_cameraSens, 50.0f);  // the stored option's default
        camera->m_cameraSens = 30.0f;
    }
    // A block of scenery on "Default" (the yard's walls are on the wall layer).
    void Block(Vector3 at, Vector3 size) {
        auto& obj = scene.CreateObject("Block");
        obj.GetTransform().SetPosition(at);
        auto& box = obj.AddComponent<Oradun::Physics::BoxCollider>();
        box.SetSize(size);
    }
    void Drag(Vector2 d) { TouchCameraController::Of(t.ctx).Delta = d; }
    void Frames(int n) { t.ctx.Loop().RunFrames(n, 1.0f / 32.0f); }
    Transform& Cam() { return *camera->CameraTransform(); }
    Vector3 Expected() {
        const Vector3 o = target.offset;
        return target.body->Position() - Cam().Forward() * o.Magnitude() + Vector3{0.0f, o.y, 0.0f} +
               Cam().Right() * o.x;
    }

    Tests::TestClient client;
    RcTest::TestContext& t = client.engine;
    Oradun::Engine::Scene& scene = t.ctx.Module<Oradun::Engine::Scene>();
    Target target;
    Camera3d* camera = nullptr;
};

void ExpectNear(Vector3 a, Vector3 b, float tol) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// Set-up names the camera and makes it the active one; it follows the body
// at its offset, pitched 20 degrees, and a drag turns it by 0.3 x
// sensitivity per unit, the body with it.
TEST(Camera3d, FollowsWithOffsetAndSensitivity) {
    CameraWorld w;
    auto& cams = w.t.ctx.Module<ActiveCameras>();
    ASSERT_NE(cams.ActiveCamera(w.t.ctx), nullptr);
    EXPECT_EQ(cams.ActiveCamera3D(w.t.ctx), w.camera);
    EXPECT_EQ(w.Cam().Object().Name(), "Camera3D");
    // The engine's render camera at the default view, drawing the target's layers.
    ASSERT_NE(w.camera->m_camera, nullptr);
    EXPECT_EQ(cams.ActiveCamera(w.t.ctx), w.camera->m_camera);
    EXPECT_EQ(&w.camera->m_camera->Object(), &w.Cam().Object());
    EXPECT_EQ(w.camera->m_camera->fieldOfView, 60.0f);
    EXPECT_EQ(w.camera->m_camera->cullingMask, 0xFFFFFFFFu);

    w.Frames(10);
    EXPECT_NEAR(w.Cam().EulerAngles().x, 20.0f, 1e-3f);
    ExpectNear(w.Cam().Position(), w.Expected(), 0.02f);  // the smoothing's lag

    w.Drag({1.0f, 0.0f});
    w.Frames(1);
    EXPECT_NEAR(w.Cam().EulerAngles().y, 9.0f, 1e-3f);
    EXPECT_NEAR(w.target.body->EulerAngles().y, 9.0f, 1e-3f);
    EXPECT_EQ(TouchCameraController::Of(w.t.ctx).Delta, Vector2::Zero());
    w.camera->m_sniperSens = 0.5f;
    w.Drag({-2.0f, 0.0f});
    w.Frames(1);
    EXPECT_NEAR(w.Cam().EulerAngles().y, 0.0f, 1e-3f);

    // The body moves: the camera catches up with it.
    w.target.body->SetPosition({35.0f, 0.0f, 22.0f});
    w.Frames(10);
    ExpectNear(w.Cam().Position(), w.Expected(), 0.02f);  // the smoothing's lag
    // Through the screen's centre the reticle ray is the camera's forward.
    auto ray = w.camera->GetReticleRay();
    ASSERT_TRUE(ray);
    ExpectNear(ray->direction, w.Cam().Forward(), 1e-4f);
}

// The pitch stops at 80 degrees down and 60 up (300).
TEST(Camera3d, PitchClamp) {
    CameraWorld w;
    for (int i = 0; i < 8; ++i) {
        w.Drag({0.0f, -2.0f});  // 18 degrees down a frame
        w.Frames(1);
    }
    EXPECT_NEAR(w.Cam().EulerAngles().x, 80.0f, 1e-3f);
    for (int i = 0; i < 16; ++i) {
        w.Drag({0.0f, 2.0f});
        w.Frames(1);
    }
    EXPECT_NEAR(w.Cam().EulerAngles().x, 300.0f, 1e-3f);
}

// Scenery behind the robot puts the camera 0.7 in front of the hit; a wall
// at the side halves the side offset to it. Dead, the robot's camera uses
// no rays and the body no longer turns.
TEST(Camera3d, WallsPullTheCameraIn) {
    CameraWorld behind({30.0f, 0.0f, 12.0f}, {0.0f, 2.0f, -6.0f});
    behind.Block({30.0f, 2.0f, 6.5f}, {40.0f, 4.0f, 1.0f});  // its face at z 7
    behind.Frames(3);
    const Vector3 p = behind.Cam().Position();
    EXPECT_GT(p.z, 7.0f + 0.5f);
    EXPECT_LT(p.z, 7.0f + 0.7f);

    CameraWorld side({12.5f, 0.0f, 20.0f}, {-6.0f, 2.0f, -6.0f});
    side.Block({6.5f, 2.0f, 20.0f}, {1.0f, 4.0f, 40.0f});  // its face at x 7
    side.Frames(10);
    EXPECT_NEAR(side.Cam().Position().x, 12.5f - (12.5f - 7.0f) * 0.5f, 0.05f);

    behind.target.idle = false;
    behind.target.dead = true;
    behind.Drag({1.0f, 0.0f});
    behind.Frames(10);
    ExpectNear(behind.Cam().Position(), behind.Expected(), 1e-2f);
    EXPECT_NEAR(behind.target.body->EulerAngles().y, 0.0f, 1e-3f);
}

// Readers of the active camera get none once the camera object is gone.
TEST(Camera3d, NoActiveCameraAfterDestruction) {
    CameraWorld w;
    auto& cams = w.t.ctx.Module<ActiveCameras>();
    w.scene.Destroy(w.Cam().Object());
    w.Frames(1);
    EXPECT_EQ(cams.ActiveCamera(w.t.ctx), nullptr);
    EXPECT_EQ(w.camera->CameraTransform(), nullptr);
    EXPECT_FALSE(w.camera->GetReticleRay());
    w.scene.Destroy(w.camera->Object());
    w.Frames(1);
    EXPECT_EQ(cams.ActiveCamera3D(w.t.ctx), nullptr);
}

// The reticle ray is the render camera's ray through the HUD's reticle
// point; without one, through the view's centre.
TEST(Camera3d, TheReticleRayGoesThroughTheReticle) {
    CameraWorld w;
    Oradun::Engine::Render::RenderScene::Of(w.t.ctx).SetScreenSize(640, 360);
    w.Frames(2);
    auto& cams = w.t.ctx.Module<ActiveCameras>();
    auto centre = w.camera->GetReticleRay();
    ASSERT_TRUE(centre);
    ExpectNear(centre->direction, w.Cam().Forward(), 1e-4f);
    cams.reticle = Vector2{480.0f, 90.0f};
    auto ray = w.camera->GetReticleRay();
    ASSERT_TRUE(ray);
    const Vector3 seen = w.camera->m_camera->WorldToScreenPoint(ray->GetPoint(50.0f));
    EXPECT_NEAR(seen.x, 480.0f, 0.05f);
    EXPECT_NEAR(seen.y, 90.0f, 0.05f);
    EXPECT_GT(Vector3::Dot(ray->direction, w.Cam().Right()), 0.1f) << "right of the centre";
}

// A new view distance is the scene's fog end and the camera's far plane.
TEST(Camera3d, TheViewDistanceIsTheFogsEnd) {
    CameraWorld w;
    auto& fog = Oradun::Engine::Render::RenderScene::Of(w.t.ctx).Settings();
    const float start = fog.fogStartDistance;
    w.client.services->Settings().SetInt(GameSettings::MaxDistKey, 2);
    GameSettings::ApplyMaxDist();
    EXPECT_EQ(fog.fogEndDistance, 1000.0f);
    EXPECT_EQ(fog.fogStartDistance, start) << "only a short view brings the start in";
    EXPECT_EQ(w.camera->m_camera->farClipPlane, 1000.0f);
    w.client.services->Settings().SetInt(GameSettings::MaxDistKey, 1);
    GameSettings::ApplyMaxDist();
    EXPECT_EQ(fog.fogEndDistance, 1300.0f);
}

}  // namespace
